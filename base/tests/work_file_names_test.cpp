/*
 * Checks the name builders against literal strings: a separator is added just where the folder
 * lacks one, a null prefix falls back to the default, and the largest 32-bit number prints
 * unsigned.
 */
#include "base/work_file_names.h"

#include <gtest/gtest.h>

TEST(WorkFileNames, FolderPrefixAndNumber) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* prefix;
    std::uint32_t number;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\Temp", L"cr", 7, L"C:\\Temp\\cr.7"},
      {L"C:\\Temp\\", L"OPK", 4294967295u, L"C:\\Temp\\OPK.4294967295"},
      {L"/tmp/", nullptr, 0, L"/tmp/crqv.0"},
      {L"", L"crp", 12, L"crp.12"},
  };
  for (const Case& c : cases) EXPECT_EQ(work_file_name_at(c.folder, c.prefix, c.number), c.expected);
  EXPECT_EQ(name_beside(L"D:\\keys\\user.key", L"new", 1234), L"D:\\keys\\user.key.new1234");
}
