// CFB encipherment and decipherment against OpenSSL's GOST engine (cipher
// gost89: CFB under id-tc26-gost-28147-param-Z, the built-in S-box), loaded
// in-process, for random keys, synchros and every length up to 1024 bytes
// (gost89 meshes its key after 1024 bytes; the engine does not).
#include <openssl/engine.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_builtin.h"
#include "testing/openssl_gost_engine.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Holds OpenSSL's engine and cipher once for the suite and gives each test its own keyed context.
class OpenSslGostCipher : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine_ = openssl_gost_engine();
    // Looked up only after the engine has loaded; otherwise cipher_ stays null and SetUp reports
    // it.
    if (engine_ != nullptr) cipher_ = EVP_get_cipherbyname("gost89");
  }
  void SetUp() override {
    ASSERT_NE(cipher_, nullptr) << "OpenSSL's GOST engine (libengine-gost-openssl) did not load";
    ctx_ = std::make_unique<gost_cipher_ctx>();
    // Loaded for its S-box; the test then puts its own random key into slot 0.
    ASSERT_EQ(gost_cipher_load_key(ctx_.get(), gost_cipher_builtin_key_record,
                                   GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE,
                                   gost_cipher_builtin_sbox_record,
                                   GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE, ""),
              GOST_CIPHER_OK);
  }
  void TearDown() override { gost_cipher_wipe(ctx_.get()); }

  // Runs one whole message through OpenSSL in a single update. The input is the bare text, as the
  // synchro goes in separately as the IV.
  static bytes openssl_cfb(bool encrypt, const bytes& key, const bytes& synchro, const bytes& in) {
    // Leaves 16 spare bytes beyond the input length; the resize below cuts the result to what was
    // really written.
    bytes out(in.size() + 16);
    int n = 0, tail = 0;
    EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
    // The chain stops at the first failing call, so a null context is not used and later steps do
    // not run on a failed one.
    const bool ok = c != nullptr &&
                    EVP_CipherInit_ex(c, cipher_, engine_, key.data(), synchro.data(),
                                      encrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(c, out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(c, out.data() + n, &tail) == 1;
    // Freeing a null context is a no-op in OpenSSL, so the failure path needs no branch.
    EVP_CIPHER_CTX_free(c);
    EXPECT_TRUE(ok);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
  }

  static ENGINE* engine_;
  static const EVP_CIPHER* cipher_;
  std::unique_ptr<gost_cipher_ctx> ctx_;
};

ENGINE* OpenSslGostCipher::engine_ = nullptr;
const EVP_CIPHER* OpenSslGostCipher::cipher_ = nullptr;

bytes random_bytes(std::size_t n, std::mt19937& rng) {
  bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

TEST_F(OpenSslGostCipher, CfbEveryLengthUpTo1024) {
  // A fixed seed makes a failing length reproducible.
  std::mt19937 rng(28147);
  // Steps by 8 because the engine's CFB modes take whole blocks only.
  for (std::size_t length = 8; length <= 1024; length += 8) {
    SCOPED_TRACE("length " + std::to_string(length));
    bytes key = random_bytes(32, rng);
    const bytes synchro = random_bytes(8, rng);
    const bytes plain = random_bytes(length, rng);
    ASSERT_EQ(gost_cipher_op(ctx_.get(), GOST_CIPHER_LOAD_0, key.data()), GOST_CIPHER_OK);

    // The engine expects the synchro in front of the text and copies it to its output, so a text
    // of 8 bytes makes a 16-byte call. OpenSSL's answer has no such prefix, and the comparison
    // below starts at byte 8.
    bytes framed = synchro;
    framed.insert(framed.end(), plain.begin(), plain.end());
    bytes ours(framed.size());
    ASSERT_EQ(gost_cipher_process(ctx_.get(), GOST_CIPHER_CFB_ENCRYPT, framed.data(), ours.data(),
                                  static_cast<std::int32_t>(framed.size())),
              GOST_CIPHER_OK);
    const bytes theirs = openssl_cfb(true, key, synchro, plain);
    ASSERT_EQ(bytes(ours.begin() + 8, ours.end()), theirs);

    // Deciphering their cipher text of a random message.
    const bytes other = random_bytes(length, rng);
    // A second message enciphered by OpenSSL tests decipherment independently of our own
    // encipherment.
    bytes framed_cipher = synchro;
    const bytes other_cipher = openssl_cfb(true, key, synchro, other);
    framed_cipher.insert(framed_cipher.end(), other_cipher.begin(), other_cipher.end());
    bytes back(length);
    // For decipherment the length counts the plain text without the synchro: with length 8 the
    // call reads 16 bytes and writes 8.
    ASSERT_EQ(gost_cipher_process(ctx_.get(), GOST_CIPHER_CFB_DECRYPT, framed_cipher.data(),
                                  back.data(), static_cast<std::int32_t>(length)),
              GOST_CIPHER_OK);
    ASSERT_EQ(back, other);
  }
}

}  // namespace
