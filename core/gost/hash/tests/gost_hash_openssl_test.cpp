// The hash against OpenSSL's GOST engine (md_gost94, the CryptoPro set),
// loaded in-process, on random messages of many lengths.
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "testing/openssl_gost_engine.h"

namespace {

// The engine and its digest are looked up once and shared by the tests, each of which compares
// core_digest with openssl_digest on the same bytes.
class OpenSslGost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::library_startup();
    engine_ = openssl_gost_engine();
    if (engine_ != nullptr) md_ = ENGINE_get_digest(engine_, NID_id_GostR3411_94);
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing engine shows up as a
    // failure rather than a skip.
    ASSERT_NE(md_, nullptr) << "OpenSSL's GOST engine (libengine-gost-openssl) did not load";
  }

  static std::vector<std::uint8_t> openssl_digest(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The chain stops at the first call that fails, leaving size at 0 if the digest was never
    // written; EVP_MD_CTX_free accepts a null context.
    const bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, md_, engine_) == 1 &&
                    EVP_DigestUpdate(ctx, data.data(), data.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, out.data(), &size) == 1;
    EVP_MD_CTX_free(ctx);
    EXPECT_TRUE(ok);
    EXPECT_EQ(size, 32u);
    out.resize(size);
    return out;
  }

  // Ours through the exports, fed in random pieces so that the splits vary too.
  static std::vector<std::uint8_t> core_digest(const std::vector<std::uint8_t>& data,
                                               std::mt19937& rng) {
    cr_handle hash = 0;
    EXPECT_EQ(cr_hash_open(&hash), 0);
    std::size_t done = 0;
    while (done < data.size()) {
      // 80 draws in 101 take all the rest; the others take 0 to 70 bytes, so pieces can be empty,
      // end inside a block or span two. An empty message skips the loop and is never passed to
      // cr_hash_calc.
      std::size_t n = std::uniform_int_distribution<std::size_t>(0, 100)(rng) < 80
                          ? data.size() - done
                          : std::uniform_int_distribution<std::size_t>(0, 70)(rng);
      if (n > data.size() - done) n = data.size() - done;
      EXPECT_EQ(cr_hash_calc(hash, data.data() + done, static_cast<int>(n)), 0);
      done += n;
    }
    std::vector<std::uint8_t> out(32);
    int size = 32;
    EXPECT_EQ(cr_hash_return(hash, out.data(), &size), 0);
    EXPECT_EQ(cr_hash_close(hash), 0);
    return out;
  }

  static ENGINE* engine_;
  static const EVP_MD* md_;
};

ENGINE* OpenSslGost::engine_ = nullptr;
const EVP_MD* OpenSslGost::md_ = nullptr;

std::vector<std::uint8_t> random_bytes(std::size_t length, std::mt19937& rng) {
  std::vector<std::uint8_t> out(length);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

TEST_F(OpenSslGost, EveryLengthUpTo5000) {
  // The fixed seed makes both the messages and their splits repeatable, since one generator
  // supplies both.
  std::mt19937 rng(20240611);
  for (std::size_t length = 0; length <= 5000; ++length) {
    const std::vector<std::uint8_t> data = random_bytes(length, rng);
    ASSERT_EQ(core_digest(data, rng), openssl_digest(data)) << "length " << length;
  }
}

TEST_F(OpenSslGost, LargeMessages) {
  std::mt19937 rng(7);
  // Each length is off a block boundary: the tails are 1, 7 and 31 bytes.
  for (std::size_t length : {65536u + 1u, (1u << 20) + 7u, (3u << 20) + 31u}) {
    const std::vector<std::uint8_t> data = random_bytes(length, rng);
    ASSERT_EQ(core_digest(data, rng), openssl_digest(data)) << "length " << length;
  }
}

// Messages of one repeated byte drive the sum's carries to the extremes.
TEST_F(OpenSslGost, ConstantMessages) {
  std::mt19937 rng(1);
  // With 0xFF every block equals 2^256 - 1, so each further one lowers the sum by 1 and carries
  // through all parts. With 0x80 a second block overflows each 64-bit part on its own.
  for (const std::uint8_t fill : {0x00, 0x01, 0x80, 0xFF}) {
    for (std::size_t length : {32u, 64u, 96u, 1000u, 4096u}) {
      const std::vector<std::uint8_t> data(length, fill);
      ASSERT_EQ(core_digest(data, rng), openssl_digest(data))
          << "fill " << int{fill} << ", length " << length;
    }
  }
}

}  // namespace
