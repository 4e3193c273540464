// A block whose signature OpenSSL's GOST engine made, put in with
// cr_file_put_sign_struct under a key the base holds (the base written by
// the core's own code from the engine's public point): the page reads it
// as true, and as false once the data changes.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <algorithm>

#include "../../../tools/console/tests/console_keyset.h"
#include "page_fixture.h"
#include "testing/openssl_gost_engine.h"
#include "testing/program_run.h"

namespace propsheet_test {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes le32(const BIGNUM* n) {
  Bytes out(32);
  EXPECT_EQ(BN_bn2lebinpad(n, out.data(), 32), 32);
  return out;
}

TEST_F(PageTest, AnEngineSignatureInABlockIsTrue) {
  ENGINE* engine = openssl_gost_engine();
  if (engine == nullptr) GTEST_SKIP() << "OpenSSL's GOST engine did not load";
  EVP_PKEY_CTX* generation = EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, engine);
  EVP_PKEY* key = nullptr;
  ASSERT_TRUE(generation != nullptr && EVP_PKEY_keygen_init(generation) == 1 &&
              EVP_PKEY_CTX_ctrl_str(generation, "paramset", "B") > 0 && EVP_PKEY_keygen(generation, &key) == 1);
  EVP_PKEY_CTX_free(generation);

  // The public point, X then Y little-endian, into a base of the core's making.
  const EC_KEY* ec = static_cast<const EC_KEY*>(EVP_PKEY_get0(key));
  BIGNUM* x = BN_new();
  BIGNUM* y = BN_new();
  ASSERT_EQ(EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr), 1);
  Bytes point = le32(x);
  const Bytes y_bytes = le32(y);
  point.insert(point.end(), y_bytes.begin(), y_bytes.end());
  BN_free(x);
  BN_free(y);
  make("engine.raw", std::string(point.begin(), point.end()));
  const testing_support::ProgramRun made = testing_support::run_program(
      {MAKE_PKBASE_IMAGE, file("engine.dat").string(), "B", file("engine.raw").string(), "OSSL0001"});
  ASSERT_EQ(made.code, 0) << made.output;
  values_["sys_key"] = file("engine.dat").u8string();

  // The engine signs the data's digest; the suite keeps r and s the other way round.
  const std::string data = "платёжное поручение";
  make("a.txt", data);
  const EVP_MD* md = ENGINE_get_digest(engine, NID_id_GostR3411_94);
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned int digest_size = 0;
  ASSERT_EQ(EVP_Digest(data.data(), data.size(), digest.data(), &digest_size, md, engine), 1);
  digest.resize(digest_size);
  EVP_PKEY_CTX* signing = EVP_PKEY_CTX_new(key, engine);
  Bytes signature(64);
  std::size_t length = signature.size();
  ASSERT_TRUE(signing != nullptr && EVP_PKEY_sign_init(signing) == 1 &&
              EVP_PKEY_sign(signing, signature.data(), &length, digest.data(), digest.size()) == 1);
  EVP_PKEY_CTX_free(signing);
  EVP_PKEY_free(key);
  std::reverse(signature.begin(), signature.end());
  ASSERT_EQ(cr_file_put_sign_structW(console_test::key_set().context, file("a.txt").wstring().c_str(),
                                     signature.data(), 64, "OSSL0001", 8),
            0);

  open_page("a.txt");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"OSSL0001|истинная"}));
  std::string changed = bytes("a.txt");
  changed[0] ^= 1;
  make("a.txt", changed);
  view_.choose(IDC_BASE_CHOICE, 0);
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"OSSL0001|ложная!"}));
}

}  // namespace
}  // namespace propsheet_test
