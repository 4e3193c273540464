// Shared pieces of the generator's tests.
#pragma once

#include <gtest/gtest.h>

#include "core/random/prng.h"
#include "core/random/prng_testing.h"
#include "core/result_codes.h"

namespace prng_test {

inline std::uint32_t no_time_stamp() { return 0; }

// Each test starts from an initialised, unseeded generator with the
// system's generator mixed in and the tests' random-number library.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prng_testing::set_init_records(nullptr, 0, nullptr, 0);
    ASSERT_EQ(prng_init(), CR_OK);
    prng_testing::forget_seed();
    prng_testing::set_system_entropy(true);
    prng_testing::set_time_stamp_source(nullptr);
    prng_testing::set_random_library(test_library());
  }
  void TearDown() override {
    prng_testing::set_random_library(nullptr);
    prng_testing::set_time_stamp_source(nullptr);
    prng_testing::set_system_entropy(true);
    prng_testing::forget_seed();
  }

  // prng_test_random.dll, or libprng_test_random.so, beside the program.
  static const wchar_t* test_library() { return L"prng_test_random.dll"; }

  // Seeds through the tests' random-number library.
  static void seed() { ASSERT_EQ(prng_seed_external(nullptr), CR_OK); }
};

}  // namespace prng_test
