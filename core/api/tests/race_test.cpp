// Threads that close or release objects while other threads sign, check,
// hash and read parameters on them. A call that found its object first
// works to the end with a right result; one that comes later answers
// CR_ERR_HANDLE or CR_ERR_OBJECT. Run under a sanitizer, nothing else may
// show: no use of freed memory, no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each race repeats for about this long.
constexpr auto race_time = std::chrono::milliseconds(1500);

bool lost_race(cr_result result) { return result == CR_ERR_HANDLE || result == CR_ERR_OBJECT; }

// Runs `work` on one thread until it reports the object gone, while
// `closer` runs on another after a short, varying delay, and `reader` on a
// third over and over until both have ended.
void race(const std::function<bool()>& work, const std::function<void()>& closer,
          const std::function<void()>& reader, int round) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (work()) {
    }
  });
  std::thread reading([&] {
    while (!done.load()) reader();
  });
  std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 20)));
  closer();
  worker.join();
  done = true;
  reading.join();
}

class Races : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    ASSERT_EQ(generator_init(), CR_OK);
    std::uint8_t state[GENERATOR_STATE_SIZE];
    for (std::size_t i = 0; i < sizeof state; ++i) state[i] = static_cast<std::uint8_t>(i * 31 + 5);
    generator_testing::set_state(state, true);
    checker_ = open_context();
  }
  void TearDown() override { cr_uninit(checker_); }

  static cr_handle open_context() {
    int flags = 0;
    cr_handle context = 0;
    EXPECT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), CR_OK);
    return context;
  }

  // A private key of `context` from a 64-byte image, and its public key.
  static void load_key(cr_handle context, cr_handle* key, cr_handle* pubkey) {
    std::uint8_t image[64] = {};
    for (int i = 0; i < 32; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    image[31] = 0x01;
    std::memcpy(image + 32, "racer", 5);
    char id[33];
    int id_size = sizeof id;
    ASSERT_EQ(cr_load_elgkey_ext(context, nullptr, 0, reinterpret_cast<const char*>(image), -1, nullptr, nullptr,
                                 id, &id_size, 0, key),
              CR_OK);
    ASSERT_EQ(cr_gen_pubkey(0, *key, pubkey), CR_OK);
  }

  // Reads and rewrites the parameter set of an object that may vanish.
  static void touch_params(cr_handle handle) {
    int letter = 0;
    cr_result got = cr_get_param(handle, CR_PARAM_PARAMSET, &letter);
    EXPECT_TRUE(got == CR_OK || got == CR_ERR_HANDLE) << got;
    if (got != CR_OK) return;
    cr_result set = cr_set_param(handle, CR_PARAM_PARAMSET, letter);
    EXPECT_TRUE(set == CR_OK || set == CR_ERR_HANDLE) << set;
  }

  cr_handle checker_ = 0;
};

const std::uint8_t message[] = "signed while the key goes away";

// Signs over and over until the key is gone, keeping the last signature.
struct Signing {
  cr_handle key = 0;
  cr_result last = CR_OK;
  bool any_signed = false;
  std::uint8_t made[64] = {};

  bool step() {
    std::uint8_t signature[64];
    int size = sizeof signature;
    last = cr_sign_buf(0, key, message, sizeof message, signature, &size);
    if (last != CR_OK) return false;
    std::memcpy(made, signature, sizeof made);
    any_signed = true;
    return true;
  }
  // The race ended as it must: the key went, and what was signed before
  // is a right signature.
  void expect_right(cr_handle checker, cr_handle pubkey) const {
    EXPECT_TRUE(lost_race(last)) << last;
    if (any_signed) {
      EXPECT_EQ(cr_check_buf(checker, pubkey, message, sizeof message, made, 64), CR_OK);
    }
  }
};

TEST_F(Races, UninitAgainstSigning) {
  const auto end = Clock::now() + race_time;
  for (int round = 0; Clock::now() < end; ++round) {
    cr_handle context = open_context();
    cr_handle pubkey = 0;
    Signing signing;
    ASSERT_NO_FATAL_FAILURE(load_key(context, &signing.key, &pubkey));
    race([&] { return signing.step(); }, [&] { EXPECT_EQ(cr_uninit(context), CR_OPEN_OBJECTS + 1); },
         [&] {
           touch_params(context);
           touch_params(signing.key);
         },
         round);
    signing.expect_right(checker_, pubkey);
    cr_pkey_close(pubkey);
  }
}

TEST_F(Races, KeyCloseAgainstSigning) {
  const auto end = Clock::now() + race_time;
  cr_handle context = open_context();
  for (int round = 0; Clock::now() < end; ++round) {
    cr_handle pubkey = 0;
    Signing signing;
    ASSERT_NO_FATAL_FAILURE(load_key(context, &signing.key, &pubkey));
    race([&] { return signing.step(); }, [&] { EXPECT_EQ(cr_elgkey_close(0, signing.key), CR_OK); },
         [&] { touch_params(signing.key); }, round);
    signing.expect_right(checker_, pubkey);
    cr_pkey_close(pubkey);
  }
  EXPECT_EQ(cr_uninit(context), CR_OK);
}

TEST_F(Races, PublicKeyCloseAgainstChecking) {
  const auto end = Clock::now() + race_time;
  cr_handle context = open_context();
  cr_handle key = 0, pubkey = 0;
  ASSERT_NO_FATAL_FAILURE(load_key(context, &key, &pubkey));
  std::uint8_t signature[64];
  int size = sizeof signature;
  ASSERT_EQ(cr_sign_buf(0, key, message, sizeof message, signature, &size), CR_OK);
  cr_pkey_close(pubkey);
  for (int round = 0; Clock::now() < end; ++round) {
    ASSERT_EQ(cr_gen_pubkey(0, key, &pubkey), CR_OK);
    std::uint8_t digest[32];
    int digest_size = sizeof digest;
    cr_handle hash = 0;
    ASSERT_EQ(cr_hash_open(&hash), CR_OK);
    ASSERT_EQ(cr_hash_calc(hash, message, sizeof message), CR_OK);
    ASSERT_EQ(cr_hash_return(hash, digest, &digest_size), CR_OK);
    cr_hash_close(hash);
    cr_result last = CR_OK;
    race(
        [&] {
          last = round % 2 == 0 ? cr_check_buf(checker_, pubkey, message, sizeof message, signature, 64)
                                : cr_check_hash(checker_, pubkey, digest, 32, signature, 64);
          return last == CR_OK;
        },
        [&] { EXPECT_EQ(cr_pkey_close(pubkey), CR_OK); },
        [&] {
          int letter = 0;
          cr_result got = cr_get_param(pubkey, CR_PARAM_PARAMSET, &letter);
          EXPECT_TRUE(got == CR_OK || got == CR_ERR_HANDLE) << got;
        },
        round);
    EXPECT_TRUE(lost_race(last)) << last;
  }
  EXPECT_EQ(cr_uninit(context), CR_OPEN_OBJECTS + 1);
}

TEST_F(Races, HashCloseAgainstHashing) {
  const auto end = Clock::now() + race_time;
  std::uint8_t block[4096];
  for (std::size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<std::uint8_t>(i);
  for (int round = 0; Clock::now() < end; ++round) {
    cr_handle hash = 0;
    ASSERT_EQ(cr_hash_open(&hash), CR_OK);
    cr_result last = CR_OK;
    race(
        [&] {
          last = cr_hash_calc(hash, block, sizeof block);
          return last == CR_OK;
        },
        [&] { EXPECT_EQ(cr_hash_close(hash), CR_OK); },
        [&] {
          // A hash object is used by one thread at a time; others may
          // only ask for its kind.
          int tag = 0;
          cr_result got = cr_get_handle_type(hash, &tag);
          EXPECT_TRUE(got == CR_OK || got == CR_ERR_HANDLE) << got;
        },
        round);
    EXPECT_TRUE(lost_race(last)) << last;
  }
}

}  // namespace
