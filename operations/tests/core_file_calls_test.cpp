// The file calls over a core without the wide forms go through the ANSI
// ones for a name the code page holds, and refuse one it cannot hold
// without touching any file; a file that shrinks while its prefix is hashed
// is told with the figures of the read that ended early.
#include "operations/files/core_file_calls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/binding/core_linked.h"
#include "operations/files/file_hash.h"
#include "testing/test_folder.h"

namespace {

namespace fs = std::filesystem;

class CoreFileCalls : public ::testing::Test {
 protected:
  CoreFileCalls() : folder_("core-file-calls") {
    int flags = 0;
    binding::linked_core().init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context_);
    ansi_only_ = binding::linked_core();
    ansi_only_.cr_sign_fileW = nullptr;
    ansi_only_.cr_file_put_sign_structW = nullptr;
    ansi_only_.cr_file_encodeW = nullptr;
    ansi_only_.cr_file_decodeW = nullptr;
  }
  ~CoreFileCalls() override { binding::linked_core().cr_uninit(context_); }

  fs::path make(const std::string& utf8_name, const std::string& bytes) {
    const fs::path path = folder_.path() / fs::u8path(utf8_name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  testing_support::TestFolder folder_;
  binding::CoreTable ansi_only_;
  cr_handle context_ = 0;
};

TEST_F(CoreFileCalls, AnsiFormsTakeNamesTheCodePageHoldsAndRefuseOthers) {
  const unsigned char signature[64] = {1, 2, 3};
  const char id[] = "USER0001";
  const struct {
    const char* name;
    int result;
  } cases[] = {
#ifdef _WIN32
      {"block.sgn", 0},  // Wine's ANSI code page is 1252 unless the test runs in a Russian locale
#else
      {"подпись.sgn", 0},
#endif
      {"日本.sgn", 32}};
  for (const auto& c : cases) {
    const fs::path path = make(c.name, "");
    EXPECT_EQ(operations::core_put_sign_struct(ansi_only_, context_, path.u8string(), signature, 64, id, 8), c.result)
        << c.name;
    EXPECT_EQ(fs::file_size(path) > 0, c.result == 0) << c.name;
  }
  const fs::path input = make("日本.txt", "data");
  EXPECT_EQ(operations::core_file_encode(ansi_only_, 1, 2, input.u8string(), input.u8string() + ".CRY"), 32);
  EXPECT_EQ(operations::core_file_decode(ansi_only_, 1, input.u8string(), input.u8string() + ".out"), 32);
  EXPECT_EQ(operations::core_sign_file(ansi_only_, context_, 1, input.u8string()), 32);
  EXPECT_FALSE(fs::exists(input.u8string() + ".CRY"));
  EXPECT_EQ(fs::file_size(input), 4u);
}

// The file being hashed, cut short at the first piece hashed.
std::string shrinking_path;
cr_result hash_and_shrink(cr_handle hash, const void* data, int length) {
  fs::resize_file(shrinking_path, 1000);
  return binding::linked_core().cr_hash_calc(hash, data, length);
}

TEST_F(CoreFileCalls, AFileThatShrinksWhileHashedIsToldWithItsFigures) {
  shrinking_path = make("shrinking.bin", std::string(300000, 'x')).string();
  binding::CoreTable shrinking = binding::linked_core();
  shrinking.cr_hash_calc = hash_and_shrink;
  cr_handle hash = 0;
  unsigned char digest[32];
  operations::PrefixShortfall shortfall;
  EXPECT_EQ(operations::hash_file_prefix(shrinking, context_, shrinking_path, 100, &hash, digest, &shortfall), 46);
  EXPECT_EQ(hash, 0);
  EXPECT_TRUE(shortfall.happened);
  EXPECT_EQ(shortfall.last_read, 0u);
  EXPECT_EQ(shortfall.expected, 299900u);
  EXPECT_GT(shortfall.done, 0u);
  EXPECT_LT(shortfall.done, 299900u);
  // A whole read tells nothing.
  const std::string whole = make("whole.bin", "abc").string();
  EXPECT_EQ(operations::hash_file_prefix(binding::linked_core(), context_, whole, 0, &hash, digest, &shortfall), 0);
  binding::linked_core().cr_hash_close(hash);
  EXPECT_FALSE(shortfall.happened);
}

}  // namespace
