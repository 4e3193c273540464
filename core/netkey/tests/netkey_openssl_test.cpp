// Pairwise keys against OpenSSL's GOST engine: for engine key pairs of each
// parameter set, the pair key made here with an 8-byte UKM equals what
// `openssl pkeyutl -engine gost -derive` gives, from either side.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/hex.h"
#include "core/api/context.h"
#include "core/netkey/netkey_keys.h"
#include "core/netkey/tests/netkey_test_support.h"
#include "testing/openssl_gost_engine.h"
#include "testing/program_run.h"

namespace {

using namespace netkey_test;

// Pads short numbers with zeros at the high end, so a value with leading zero bytes still gives 32
// bytes. A number that needs more makes the call return -1 and fails the check.
Bytes le32(const BIGNUM* n) {
  Bytes out(32);
  EXPECT_EQ(BN_bn2lebinpad(n, out.data(), 32), 32);
  return out;
}

struct EngineKey {
  Bytes d, point;  // point: x then y, little-endian
};

// A new engine key pair of the set, written as PEM private and public keys.
EngineKey engine_key(ENGINE* engine, const char* paramset, const std::string& private_pem,
                     const std::string& public_pem) {
  // If a step fails, `out` stays empty, and the caller's check that `d` has 32 bytes stops the
  // test. The free calls at the end accept null.
  EngineKey out;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
  EVP_PKEY* key = nullptr;
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_ctrl_str(ctx, "paramset", paramset) > 0 &&
      EVP_PKEY_keygen(ctx, &key) == 1) {
    // A borrowed pointer into `key`: it must not be freed here and is valid only until
    // EVP_PKEY_free.
    const EC_KEY* ec = static_cast<const EC_KEY*>(EVP_PKEY_get0(key));
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    if (EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr) == 1) {
      out.d = le32(EC_KEY_get0_private_key(ec));
      out.point = le32(x);
      const Bytes y_bytes = le32(y);
      out.point.insert(out.point.end(), y_bytes.begin(), y_bytes.end());
    }
    BN_free(x);
    BN_free(y);
    // The files carry this same pair to the openssl program that engine_derive runs.
    std::FILE* file = std::fopen(private_pem.c_str(), "w");
    EXPECT_EQ(PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr), 1);
    std::fclose(file);
    file = std::fopen(public_pem.c_str(), "w");
    EXPECT_EQ(PEM_write_PUBKEY(file, key), 1);
    std::fclose(file);
  }
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(ctx);
  return out;
}

class NetKeyOpenSsl : public NetKeyTest {
 protected:
  // The pair key made here, unwrapped from the key object's entry.
  Bytes pair_key(int letter, const EngineKey& own, const EngineKey& other, const Bytes& ukm) {
    // Each call opens a new K1 context, so the two sides of a pair share no state but the fixed
    // UKM.
    cr_handle context = k1();
    EXPECT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, letter), CR_OK);
    Bytes image = own.d;
    image.resize(64, 0);
    std::memcpy(image.data() + 32, "ENGINE", 6);
    char id[40];
    int id_size = sizeof id;
    cr_handle key = 0, pubkey = 0, netkey = 0;
    EXPECT_EQ(cr_load_elgkey_ext(context, nullptr, 0, reinterpret_cast<const char*>(image.data()), -1, nullptr,
                                 nullptr, id, &id_size, 0, &key),
              CR_OK);
    std::uint8_t record[256] = {};
    std::memcpy(record, other.point.data(), 32);
    std::memcpy(record + 64, other.point.data() + 32, 32);
    EXPECT_EQ(cr_pkey_put(record, "PEER", &pubkey), CR_OK);
    // Set before the load, which would otherwise draw a UKM the engine does not know.
    netkey_testing::set_fixed_ukm(ukm.data());
    EXPECT_EQ(cr_load_pcrypt_key(context, key, pubkey, 0, &netkey), CR_OK);
    cr_pkey_close(pubkey);
    // An empty result makes the caller's size check fail, and nothing is looked up under handle 0.
    if (netkey == 0) return {};
    auto* owner = static_cast<cr_context*>(core::handle_table().find(context));
    Bytes plain(32);
    // The entry is wrapped under the context's main key. Unwrapping leaves the plain key in the
    // cipher's work slot, so it must be read out before the slots are cleared.
    EXPECT_TRUE(core::netkey::unwrap_under_main(&owner->cipher, netkey_of(netkey).entry(1)));
    gost_cipher_work_key_get(&owner->cipher, plain.data());
    core::netkey::clear_work_slots(&owner->cipher);
    return plain;
  }

  Bytes engine_derive(const std::string& private_pem, const std::string& peer_pem, const Bytes& ukm) {
    const std::string out = path("derived");
    // Both derivations of every set write to this name. Without the removal, a failed run could
    // pass off the previous key as its own.
    std::filesystem::remove(out);
    // The program gets only the first 8 bytes of `ukm`, as 16 hex digits. The other 24 must be
    // zero for both sides to use the same value.
    const testing_support::ProgramRun ran = testing_support::run_program(
        {"openssl", "pkeyutl", "-engine", "gost", "-derive", "-inkey", private_pem, "-peerkey", peer_pem, "-pkeyopt",
         "ukmhex:" + hex_encode(ukm.data(), 8), "-out", out},
        true);
    EXPECT_EQ(ran.code, 0);
    return contents(out);
  }
};

TEST_F(NetKeyOpenSsl, PairKeysAreTheEnginesDerivedKeys) {
  ENGINE* engine = openssl_gost_engine();
  ASSERT_NE(engine, nullptr) << "OpenSSL's GOST engine did not load";
  struct Set {
    const char* engine_name;
    int letter;
  };
  for (const Set& set : {Set{"A", 'A'}, Set{"B", 'B'}, Set{"C", 'C'}, Set{"XA", 'X'}, Set{"XB", 'Y'}}) {
    SCOPED_TRACE(set.engine_name);
    const EngineKey a = engine_key(engine, set.engine_name, path("a.pem"), path("a.pub"));
    const EngineKey b = engine_key(engine, set.engine_name, path("b.pem"), path("b.pub"));
    ASSERT_EQ(a.d.size(), 32u);
    ASSERT_EQ(b.d.size(), 32u);
    Bytes ukm(32, 0);
    // Gives each set its own UKM, cut to a byte: for 'A' (0x41) the first is 0x3D + 0x41 = 0x7E,
    // and the fourth is 0xF4 + 0x41 = 0x135, kept as 0x35.
    for (int i = 0; i < 8; ++i) ukm[i] = static_cast<std::uint8_t>(0x3D * (i + 1) + set.letter);
    const Bytes ours_a = pair_key(set.letter, a, b, ukm);
    const Bytes ours_b = pair_key(set.letter, b, a, ukm);
    // Two failed calls would both return empty vectors and compare equal, so the size is checked
    // first.
    ASSERT_EQ(ours_a.size(), 32u);
    EXPECT_EQ(ours_a, ours_b);
    EXPECT_EQ(engine_derive(path("a.pem"), path("b.pub"), ukm), ours_a);
    EXPECT_EQ(engine_derive(path("b.pem"), path("a.pub"), ukm), ours_a);
  }
}

}  // namespace
