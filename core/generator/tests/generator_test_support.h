// Shared pieces of the generator's tests.
#pragma once

#include <gtest/gtest.h>

#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"

namespace generator_test {

inline std::uint32_t no_time_stamp() { return 0; }

// Each test starts from an initialised, unseeded generator with the
// system's generator mixed in and the tests' random-number library.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    generator_testing::set_init_records(nullptr, 0, nullptr, 0);
    ASSERT_EQ(generator_init(), CR_OK);
    generator_testing::forget_seed();
    generator_testing::set_system_entropy(true);
    generator_testing::set_time_stamp_source(nullptr);
    generator_testing::set_random_library(test_library());
  }
  void TearDown() override {
    generator_testing::set_random_library(nullptr);
    generator_testing::set_time_stamp_source(nullptr);
    generator_testing::set_system_entropy(true);
    generator_testing::forget_seed();
  }

  // generator_test_random.dll, or libgenerator_test_random.so, beside the program.
  static const wchar_t* test_library() { return L"generator_test_random.dll"; }

  // Seeds through the tests' random-number library.
  static void seed() { ASSERT_EQ(generator_seed_external(nullptr), CR_OK); }
};

}  // namespace generator_test
