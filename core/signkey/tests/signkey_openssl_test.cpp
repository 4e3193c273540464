// Private keys of OpenSSL's GOST engine, loaded as 64-byte key images in a
// context of their parameter set, give through cr_gen_pubkey the engine's
// own public keys (sets A, B and C).
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/result_codes.h"
#include "core/signkey/tests/signkey_test_support.h"
#include "testing/openssl_gost_engine.h"

namespace {

using signkey_test::Bytes;

// BN_bn2lebinpad fills the unused high bytes with zeros and returns 32, or -1 when the number does
// not fit, so a coordinate with leading zero bytes still gives a full 32-byte field.
Bytes le32(const BIGNUM* n) {
  Bytes out(32);
  EXPECT_EQ(BN_bn2lebinpad(n, out.data(), 32), 32);
  return out;
}

struct EngineKey {
  Bytes private_key, x, y;
};

// Generates one key pair in the engine and returns its three numbers as 32-byte fields. When a
// step of the chain fails, the fields stay empty, and the caller notices that by the size of
// private_key.
EngineKey engine_key(ENGINE* engine, const char* paramset) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
  EVP_PKEY* key = nullptr;
  EngineKey out;
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_ctrl_str(ctx, "paramset", paramset) > 0 &&
      EVP_PKEY_keygen(ctx, &key) == 1) {
    // EVP_PKEY_get0 lends the pointer without a reference of its own, so the numbers have to be
    // copied out before EVP_PKEY_free below.
    const EC_KEY* ec = static_cast<const EC_KEY*>(EVP_PKEY_get0(key));
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    if (EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr) == 1) {
      out.private_key = le32(EC_KEY_get0_private_key(ec));
      out.x = le32(x);
      out.y = le32(y);
    }
    BN_free(x);
    BN_free(y);
  }
  // Both free calls accept null, so this also serves the paths where no context or key came into
  // being.
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  return out;
}

TEST(SignKeyOpenSsl, EnginePrivateKeysGiveTheEnginePublicKeys) {
  ENGINE* engine = openssl_gost_engine();
  ASSERT_NE(engine, nullptr) << "OpenSSL's GOST engine did not load";
  ASSERT_TRUE(core::library_startup());
  int flags = 0;
  cr_handle context = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
  for (const char* set : {"A", "B", "C"}) {
    // The 64-byte image has no place for a parameter set, so the context must be given the letter
    // before the load.
    ASSERT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, set[0]), CR_OK);
    // The engine draws a new key in each round, so every set is tried with four different keys.
    for (int round = 0; round < 4; ++round) {
      EngineKey expected = engine_key(engine, set);
      ASSERT_EQ(expected.private_key.size(), 32u) << set;
      Bytes image = expected.private_key;
      const std::string id = std::string("ENGINE-") + set;
      // The image is the private key in bytes 0-31 and the identifier in bytes 32-63, padded with
      // zeros: "ENGINE-A" takes bytes 32-39.
      image.resize(64, 0);
      std::memcpy(image.data() + 32, id.data(), id.size());
      char loaded_id[40];
      int id_size = sizeof loaded_id;
      cr_handle key = 0, pubkey = 0;
      // The length -1 goes with a raw image in memory; the calls that read a carrier slot pass
      // null and 0 in these two places.
      ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, reinterpret_cast<const char*>(image.data()), -1, nullptr,
                                   nullptr, loaded_id, &id_size, 0, &key),
                CR_OK);
      EXPECT_EQ(loaded_id, id);
      ASSERT_EQ(cr_gen_pubkey(0, key, &pubkey), CR_OK);
      std::uint8_t record[256];
      char pub_id[40];
      int pub_id_size = sizeof pub_id, record_size = sizeof record;
      ASSERT_EQ(cr_pkey_getinfo(pubkey, pub_id, &pub_id_size, record, &record_size), CR_OK);
      // In the 256-byte record X stands at 0-31, Y at 64-95 and the letter of the parameter set at
      // 254.
      EXPECT_EQ(Bytes(record, record + 32), expected.x) << set;
      EXPECT_EQ(Bytes(record + 64, record + 96), expected.y) << set;
      EXPECT_EQ(record[254], set[0]);
      EXPECT_STREQ(pub_id, id.c_str());
      cr_pkey_close(pubkey);
      cr_elgkey_close(0, key);
    }
  }
  cr_uninit(context);
}

}  // namespace
