// GOST R 34.10-2001 against OpenSSL's GOST engine ("gost2001" keys), loaded
// in-process, on every parameter set: signatures made here verify there and
// the other way round, and public keys computed here from the engine's
// private keys equal the engine's.
//
// The engine's raw signature is s then r, each big-endian: the byte reversal
// of ours (r then s, each little-endian). It reads the digest little-endian,
// as we do.
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/gost/curve/ec_gost2001.h"
#include "testing/openssl_gost_engine.h"

namespace {

using bytes = std::vector<std::uint8_t>;

class OpenSslGost2001 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine_ = openssl_gost_engine(); }
  void SetUp() override { ASSERT_NE(engine_, nullptr) << "OpenSSL's GOST engine did not load"; }

  // A fresh engine key pair on a parameter set ("A", "B", "C", "XA", "XB").
  static EVP_PKEY* generate(const char* paramset) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine_);
    EVP_PKEY* key = nullptr;
    const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 &&
                    EVP_PKEY_CTX_ctrl_str(ctx, "paramset", paramset) > 0 &&
                    EVP_PKEY_keygen(ctx, &key) == 1;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok) << "keygen on " << paramset;
    return ok ? key : nullptr;
  }

  static bytes le32(const BIGNUM* n) {
    bytes out(32);
    EXPECT_EQ(BN_bn2lebinpad(n, out.data(), 32), 32);
    return out;
  }

  // The engine keeps a gost2001 key as an EC_KEY.
  static const EC_KEY* ec_key(EVP_PKEY* key) { return static_cast<const EC_KEY*>(EVP_PKEY_get0(key)); }

  static bytes private_scalar(EVP_PKEY* key) { return le32(EC_KEY_get0_private_key(ec_key(key))); }

  static bytes public_point(EVP_PKEY* key) {
    const EC_KEY* ec = ec_key(key);
    BIGNUM* x = BN_new();
    BIGNUM* y = BN_new();
    EXPECT_EQ(EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr), 1);
    bytes out = le32(x);
    const bytes yb = le32(y);
    out.insert(out.end(), yb.begin(), yb.end());
    BN_free(x);
    BN_free(y);
    return out;
  }

  static bytes openssl_sign(EVP_PKEY* key, const bytes& digest) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine_);
    bytes sig(64);
    std::size_t length = sig.size();
    const bool ok = ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
                    EVP_PKEY_sign(ctx, sig.data(), &length, digest.data(), digest.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    EXPECT_TRUE(ok);
    EXPECT_EQ(length, 64u);
    return sig;
  }

  static int openssl_verify(EVP_PKEY* key, const bytes& sig, const bytes& digest) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine_);
    int result = -1;
    if (ctx != nullptr && EVP_PKEY_verify_init(ctx) == 1)
      result = EVP_PKEY_verify(ctx, sig.data(), sig.size(), digest.data(), digest.size());
    EVP_PKEY_CTX_free(ctx);
    return result;
  }

  static ENGINE* engine_;
};

ENGINE* OpenSslGost2001::engine_ = nullptr;

bytes reversed(bytes b) {
  std::reverse(b.begin(), b.end());
  return b;
}

TEST_F(OpenSslGost2001, SignaturesAndPublicKeysAgreeOnEverySet) {
  struct paramset {
    const char* name;
    int set;
  } sets[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"XA", 4}, {"XB", 5}};
  std::mt19937 rng(4357);
  for (const paramset& ps : sets) {
    SCOPED_TRACE(ps.name);
    alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
    ec_workspace* ws = ec_workspace_init(buffer, sizeof buffer);
    ASSERT_EQ(ec_params_select(ps.set, ws), EC_OK);
    for (int round = 0; round < 8; ++round) {
      EVP_PKEY* key = generate(ps.name);
      ASSERT_NE(key, nullptr);
      const bytes d = private_scalar(key);
      const bytes pub = public_point(key);

      alignas(8) std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
      ec_point* point = ec_point_init(point_buffer, sizeof point_buffer);
      ASSERT_EQ(ec_scalar_mul_base(point, d.data(), ws), EC_OK);
      bytes ours(point->x, point->x + 32);
      ours.insert(ours.end(), point->y, point->y + 32);
      EXPECT_EQ(ours, pub);

      bytes digest(32);
      for (auto& b : digest) b = static_cast<std::uint8_t>(rng());
      bytes k(32);
      for (auto& b : k) b = static_cast<std::uint8_t>(rng());
      k[31] &= 0x7F;  // below q on every curve

      // Ours, checked there.
      bytes sig(64);
      ASSERT_EQ(ec_sign(sig.data(), digest.data(), k.data(), d.data(), ws), EC_OK);
      EXPECT_EQ(openssl_verify(key, reversed(sig), digest), 1);
      bytes wrong = sig;
      wrong[5] ^= 1;
      EXPECT_EQ(openssl_verify(key, reversed(wrong), digest), 0);

      // Theirs, checked here.
      const bytes theirs = reversed(openssl_sign(key, digest));
      EXPECT_EQ(ec_verify(digest.data(), theirs.data(), pub.data(), ws), EC_OK);
      bytes other = digest;
      other[0] ^= 1;
      EXPECT_EQ(ec_verify(other.data(), theirs.data(), pub.data(), ws), EC_WRONG);
      EVP_PKEY_free(key);
    }
  }
}

}  // namespace
