// The generator's exports: seeding a context's generator from a state file
// or the random-number library, writing the state, drawing 32 bytes,
// loading the random-number library from a folder and cr_init_zarn4.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator.h"
#include "core/generator/generator_status.h"
#include "core/generator/generator_testing.h"
#include "core/result_codes.h"
#include "platform/file_system.h"
#include "platform/library.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// LoadRandomLibraryFromAFolder copies this library out of the program's directory under the name
// in random_library_file, the one cr_load_zarn_dll looks for on the platform being built.
constexpr char test_library_file[] = "generator_test_random.dll";
#if defined(_WIN64)
constexpr char random_library_file[] = "Zud64.dll";
#else
constexpr char random_library_file[] = "Zez.dll";
#endif
#else
constexpr char test_library_file[] = "libgenerator_test_random.so";
constexpr char random_library_file[] = "libZud64.so";
#endif

class GeneratorExports : public ::testing::Test {
 protected:
  // Each test starts with an unseeded generator and a test library that has no special order from
  // its environment variable. The seed belongs to the process and not to the context, so without
  // forget_seed a test would inherit the seed of the one before it.
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    generator_testing::forget_seed();
    generator_testing::set_random_library(L"generator_test_random.dll");
    platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L"");
    int flags = 0;
    ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context_), CR_OK);
  }
  // The initialised flag goes back on first, because a test that stopped at a failed ASSERT may
  // have left it off; cr_uninit and the later tests then run with it on. context_ is still 0 if
  // SetUp failed before cr_init gave a handle.
  void TearDown() override {
    core::set_library_initialised_for_tests(true);
    if (context_ != 0) cr_uninit(context_);
    generator_testing::set_random_library(nullptr);
    generator_testing::forget_seed();
    platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L"");
  }

  std::string file(const char* name) const { return (folder_ / name).string(); }

  testing_support::TestFolder folder_{"generator-exports"};
  cr_handle context_ = 0;
};

// Calls that are wrong in two ways at once show the order of the checks: a null buffer with the
// library off gives CR_ERR_PARAM, and handle 0 with no seed gives CR_ERR_HANDLE.
TEST_F(GeneratorExports, Get32NeedsABufferThenALibraryThenASeed) {
  std::uint8_t a[32] = {};
  std::uint8_t b[32] = {};
  core::set_library_initialised_for_tests(false);
  EXPECT_EQ(cr_get32_random(context_, nullptr), CR_ERR_PARAM);  // checked first
  EXPECT_EQ(cr_get32_random(context_, a), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  EXPECT_EQ(cr_get32_random(0, a), CR_ERR_HANDLE);
  EXPECT_EQ(cr_get32_random(context_, a), CR_ERR_NO_RNG);
  EXPECT_EQ(cr_write_prnd(context_, file("prnd.db3").c_str()), CR_ERR_NO_RNG);

  // Seeding names no context, yet context_ can draw right after it.
  ASSERT_EQ(cr_init_random(nullptr), CR_OK);
  ASSERT_EQ(cr_get32_random(context_, a), CR_OK);
  ASSERT_EQ(cr_get32_random(context_, b), CR_OK);
  // Two draws in a row must differ, and the comparison with 32 zero bytes shows that the first
  // call really filled its buffer.
  EXPECT_NE(std::memcmp(a, b, 32), 0);
  EXPECT_NE(std::memcmp(a, std::string(32, '\0').data(), 32), 0);
}

// The word in the environment variable makes the test library cancel, which has its own code,
// distinct from that of a library that cannot be loaded. Neither failure may leave the generator
// marked as seeded.
TEST_F(GeneratorExports, InitRandomReportsTheLibrary) {
  platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L"cancel");
  EXPECT_EQ(cr_init_random(nullptr), CR_ERR_CANCELLED);
  EXPECT_FALSE(core::generator_seeded().load());
  generator_testing::set_random_library(L"no_such_random_library.dll");
  EXPECT_EQ(cr_init_random(nullptr), CR_ERR_RANDOM_LIB);
  EXPECT_FALSE(core::generator_seeded().load());
}

// The last argument of cr_init_prnd allows the random-number library to step in when the state
// file cannot be used. With 0 a missing file is final and none is created; with 1 the library
// seeds the generator and the file appears.
TEST_F(GeneratorExports, StateFileRoundTrip) {
  std::string state = file("prnd.db3");
  // Nothing stored and no external seeding: the read's code, unseeded.
  EXPECT_NE(cr_init_prnd(context_, state.c_str(), 0), CR_OK);
  EXPECT_FALSE(core::generator_seeded().load());
  EXPECT_FALSE(fs::exists(state));

  // External seeding writes the state file anew.
  ASSERT_EQ(cr_init_prnd(context_, state.c_str(), 1), CR_OK);
  EXPECT_TRUE(core::generator_seeded().load());
  EXPECT_EQ(fs::file_size(state), GENERATOR_FILE_SIZE);

  ASSERT_EQ(cr_write_prnd(context_, state.c_str()), CR_OK);
  // Without this the next cr_init_prnd would find a seeded generator, return CR_OK at once and
  // prove nothing about the file.
  generator_testing::forget_seed();
  platform::set_environment("GENERATOR_TEST_RANDOM_LIBRARY", L"cancel");  // the file must do
  ASSERT_EQ(cr_init_prnd(context_, state.c_str(), 1), CR_OK);
  EXPECT_TRUE(core::generator_seeded().load());
  std::uint8_t out[32];
  EXPECT_EQ(cr_get32_random(context_, out), CR_OK);

  // Already seeded: nothing read, nothing written.
  EXPECT_EQ(cr_init_prnd(context_, file("other.db3").c_str(), 0), CR_OK);
  EXPECT_FALSE(fs::exists(file("other.db3")));
}

// APPDATA points at the test folder for one call, so the default prnd.db3 lands there. That call
// is checked with EXPECT because a failed ASSERT would leave the test before APPDATA is put back.
TEST_F(GeneratorExports, EmptyPathMeansAppData) {
  std::wstring saved = platform::environment("APPDATA");
  platform::set_environment("APPDATA", folder_.wide());
  EXPECT_EQ(cr_init_prnd(context_, "", 1), CR_OK);
  platform::set_environment("APPDATA", saved);
  EXPECT_TRUE(fs::exists(folder_ / "prnd.db3"));
}

// Unlike the empty path, a null path does not stand for the default folder here, even with
// external seeding allowed.
TEST_F(GeneratorExports, ContextWithoutCarrierRefusesANullPath) {
  EXPECT_EQ(cr_init_prnd(context_, nullptr, 1), CR_ERR_PARAM);
  EXPECT_EQ(cr_init_prnd(0, "x", 1), CR_ERR_HANDLE);
}

TEST_F(GeneratorExports, LoadRandomLibraryFromAFolder) {
  EXPECT_EQ(cr_load_zarn_dll(nullptr), CR_OK);
  EXPECT_EQ(cr_load_zarn_dll(folder_.path().string().c_str()), CR_ERR_RANDOM_LIB);  // not there yet
  std::wstring program = platform::program_directory();
  // The copy must carry the loader's own file name, since the caller passes only a folder.
  fs::copy_file(fs::path(program) / test_library_file, folder_ / random_library_file);
  EXPECT_EQ(cr_load_zarn_dll(folder_.path().string().c_str()), CR_OK);
  // The folder may end in a separator of either kind without changing the result.
  EXPECT_EQ(cr_load_zarn_dll((folder_.path().string() + "/").c_str()), CR_OK);
  EXPECT_EQ(cr_load_zarn_dll((folder_.path().string() + "\\").c_str()), CR_OK);

  // The composed path is at most 1023 characters.
  // (the folder, a backslash and the library's Windows name)
  const std::size_t name = sizeof(void*) == 8 ? std::strlen("Zud64.dll") : std::strlen("Zez.dll");
  // With 8-byte pointers the name has 9 characters, so the folder gets 1023 - 10 = 1013 and the
  // whole path 1013 + 1 + 9 = 1023. That passes the length check and fails only because no library
  // is there; one more character makes 1024 and is refused as a parameter.
  std::string longest(1023 - (name + 1), 'd');
  EXPECT_EQ(cr_load_zarn_dll(longest.c_str()), CR_ERR_RANDOM_LIB);
  EXPECT_EQ(cr_load_zarn_dll((longest + "d").c_str()), CR_ERR_PARAM);
}

// cr_init_zarn4 reports twice: the return value covers the whole sequence, init_result only the
// cr_init step. The start values -1 and 7 make the zeros expected below prove that the outputs
// were written.
TEST_F(GeneratorExports, InitZarn4) {
  std::string state = file("prnd.db3");
  int flags = 0;
  int init_result = -1;
  cr_handle handle = 7;
  EXPECT_EQ(cr_init_zarn4(nullptr, 0, "", "", "", nullptr, nullptr, &flags, nullptr, state.c_str(), 1,
                          &init_result),
            CR_ERR_PARAM);
  EXPECT_EQ(init_result, 0);

  // The random-number library is not in that folder.
  EXPECT_EQ(cr_init_zarn4(folder_.path().string().c_str(), 0, "", "", "", nullptr, nullptr, &flags, &handle,
                          state.c_str(), 1, &init_result),
            CR_ERR_RANDOM_LIB);
  EXPECT_EQ(handle, 0);

  // No context: cr_init's result.
  EXPECT_EQ(cr_init_zarn4(nullptr, 3, "", "", "", nullptr, nullptr, &flags, &handle, state.c_str(), 1,
                          &init_result),
            CR_ERR_PARAM);
  EXPECT_EQ(init_result, 0);

  // Seeding fails: its code, the context released, handle 0.
  EXPECT_NE(cr_init_zarn4(nullptr, 0, "", "", "", nullptr, nullptr, &flags, &handle, state.c_str(), 0,
                          &init_result),
            CR_OK);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(init_result, CR_OK);
  // The library must not go on remembering a context it has just released.
  EXPECT_EQ(core::last_context().load(), 0);

  // cr_init gives 21 (an S-box file but no main-key file), seeding works:
  // 0, the context kept, 21 only in the init result.
  std::string uz = file("uz.db3");
  {
    std::ofstream out(uz, std::ios::binary);
    std::string record(70, '\0');
    record[0] = 64;
    record[1] = 1;
    out << record;
  }
  // Only the path is passed; the file is never created, so reading the main key fails while the
  // S-box file written above can be read.
  std::string gk = file("gk.db3");
  EXPECT_EQ(cr_init_zarn4(nullptr, 0, gk.c_str(), uz.c_str(), "", nullptr, nullptr, &flags, &handle,
                          state.c_str(), 1, &init_result),
            CR_OK);
  EXPECT_EQ(init_result, CR_ERR_READ_GK);
  // The handle is live although init_result holds an error, so the caller still has to release it
  // with cr_uninit.
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(core::generator_seeded().load());
  EXPECT_EQ(flags & CR_INIT_FLAG_MAIN_KEY, 0);
  EXPECT_EQ(cr_uninit(handle), CR_OK);
}

}  // namespace
