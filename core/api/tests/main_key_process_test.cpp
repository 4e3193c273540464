// A main key generated with a password and written to gk.db3/uz.db3 is
// loaded again by another process (main_key_load_helper), which finds the
// same key with the password and refuses a wrong one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/generator/generator_testing.h"
#include "core/mainkey/main_key.h"
#include "core/result_codes.h"
#include "platform/lock.h"
#include "testing/program_run.h"
#include "testing/test_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Arguments go in the order the helper reads them: gk.db3, uz.db3, password. The password used
// below holds a space and must arrive as one argument, since the helper exits with 100 unless argc
// is 4.
testing_support::ProgramRun run_helper(const std::filesystem::path& folder, const std::string& password) {
  return testing_support::run_program(
      {MAIN_KEY_LOAD_HELPER, (folder / "gk.db3").string(), (folder / "uz.db3").string(), password});
}

// Repeats the helper's hashing and its lower-case hex, so the two texts can be compared directly.
// A failed open gives an empty string, which the caller's length check catches.
std::string hash_hex(const Bytes& data) {
  cr_handle hash = 0;
  std::uint8_t digest[32] = {};
  int size = sizeof digest;
  if (cr_hash_open(&hash) != CR_OK) return {};
  cr_hash_calc(hash, data.data(), static_cast<int>(data.size()));
  cr_hash_return(hash, digest, &size);
  cr_hash_close(hash);
  std::string text;
  // Two hex digits and the terminating null that snprintf writes.
  char byte[3];
  for (int i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    text += byte;
  }
  return text;
}

TEST(MainKeyProcess, KeyWrittenWithPasswordLoadsInAnotherProcess) {
  ASSERT_TRUE(core::library_startup());
  generator_testing::forget_seed();
  generator_testing::set_random_library(L"generator_test_random.dll");
  testing_support::TestFolder test_folder("main-key-process");
  const std::filesystem::path& folder = test_folder.path();

  int flags = 0;
  cr_handle maker = 0;
  ASSERT_EQ(cr_init(0, "test", "test", "", nullptr, nullptr, &flags, &maker), CR_OK);
  ASSERT_EQ(cr_init_random(nullptr), CR_OK);
  std::uint8_t image[262];
  int size = sizeof image;
  ASSERT_EQ(cr_gen_gk(maker, "pass word", image, &size, nullptr, nullptr), CR_OK);
  ASSERT_EQ(size, 262);
  // The S-box record is taken out under the table lock, as the context is reached by a bare
  // pointer from the handle table, and before cr_uninit ends that context.
  core::SboxCopy sbox;
  {
    platform::LockGuard guard(core::table_lock());
    sbox = static_cast<cr_context*>(core::handle_table().find(maker))->sbox_copy;
  }
  ASSERT_GT(sbox.size, 0);
  cr_uninit(maker);
  generator_testing::set_random_library(nullptr);
  generator_testing::forget_seed();

  ASSERT_EQ(core::main_key_file_write((folder / "gk.db3").wstring(), image, 262), CR_OK);
  ASSERT_EQ(core::main_key_file_write((folder / "uz.db3").wstring(), sbox.record, sbox.size), CR_OK);

  // The key this process finds in the records.
  gost_cipher_ctx ctx{};
  core::SboxCopy ignored;
  // Loads from the records in memory, not from the files, so the later comparison also covers what
  // was written to disk and read back.
  ASSERT_EQ(core::main_key_load_records(&ctx, image, 262, sbox.record, sbox.size, "pass word", &ignored), CR_OK);
  Bytes key(GOST_CIPHER_KEY_SIZE);
  gost_cipher_key_get(&ctx, key.data());
  gost_cipher_wipe(&ctx);
  const std::string expected = hash_hex(key);
  // A 32-byte digest gives 64 hex characters; an empty text from a failed hash stops here.
  ASSERT_EQ(expected.size(), 64u);

  testing_support::ProgramRun good = run_helper(folder, "pass word");
  EXPECT_EQ(good.code, 0) << good.output;
  std::istringstream fields(good.output);
  // Starting at -1 keeps output that can't be parsed from passing as result 0.
  int result = -1, loaded_flags = 0;
  std::string digest;
  fields >> result >> loaded_flags >> digest;
  EXPECT_EQ(result, 0);
  EXPECT_NE(loaded_flags & CR_INIT_FLAG_MAIN_KEY, 0);
  EXPECT_EQ(digest, expected);

  // Only the last letter differs. The helper returns cr_init's result as its exit code and prints
  // it first, so 23 is expected in both places.
  testing_support::ProgramRun wrong = run_helper(folder, "pass wort");
  EXPECT_EQ(wrong.code, 23) << wrong.output;
  // rfind with position 0 matches only at the very start of the output.
  EXPECT_EQ(wrong.output.rfind("23 ", 0), 0u) << wrong.output;
}

}  // namespace
