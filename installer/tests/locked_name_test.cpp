/*
 * Checks the temporary name for a file in use: eight bytes as sixteen lowercase hex digits plus
 * ".tmp.$$$", in the file's own folder.
 */
#include "installer/locked_name.h"

#include <gtest/gtest.h>

#include <set>

namespace installer {
namespace {

TEST(LockedName, SixteenDigitsInTheSameFolder) {
  const std::uint8_t bytes[8] = {0x00, 0x01, 0xab, 0xcd, 0xef, 0x10, 0x99, 0xff};
  EXPECT_EQ(locked_file_temp_name(L"C:\\Q\\Caskel64.dll", bytes), L"C:\\Q\\0001abcdef1099ff.tmp.$$$");
  EXPECT_EQ(locked_file_temp_name(L"Caskel64.dll", bytes), L"0001abcdef1099ff.tmp.$$$");
}

TEST(LockedName, FromTheSystemGeneratorEachTimeAnother) {
  std::set<std::wstring> names;
  for (int i = 0; i < 16; ++i) {
    auto name = locked_file_temp_name(L"C:\\Q\\x.dll");
    ASSERT_TRUE(name);
    // The folder takes 5 characters, the digits 16 and the ending 8, so the first non-digit from 5
    // on is at 21.
    ASSERT_EQ(name->size(), 5u + 16u + 8u);
    EXPECT_EQ(name->find_first_not_of(L"0123456789abcdef", 5), 21u);
    names.insert(*name);
  }
  // The set drops duplicates, so 16 entries mean 16 different names.
  EXPECT_EQ(names.size(), 16u);
}

}  // namespace
}  // namespace installer
