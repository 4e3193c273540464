/*
 * Checks the length limit of core::wide_path_from_ansi on both sides of 2048 characters, and its
 * answer to a null path.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/api/wide_path.h"
#include "core/result_codes.h"

TEST(WidePath, LongPathsAreRefusedNeverCut) {
  struct Case {
    std::size_t length;
    int expected;
  } cases[] = {{1, CR_OK}, {2047, CR_OK}, {2048, CR_OK}, {2049, CR_ERR_PARAM}, {5000, CR_ERR_PARAM}};
  for (const Case& c : cases) {
    std::string path(c.length, 'a');
    std::wstring wide;
    EXPECT_EQ(core::wide_path_from_ansi(path.c_str(), wide), c.expected) << c.length;
    // A refused path must leave the string empty, not shortened.
    EXPECT_EQ(wide.size(), c.expected == CR_OK ? c.length : 0u);
  }
  std::wstring wide;
  EXPECT_EQ(core::wide_path_from_ansi(nullptr, wide), CR_ERR_PARAM);
}
