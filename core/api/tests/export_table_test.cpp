// The crypto core beyond its export table (testing/export_table_test.cpp
// checks every row): found by a name in any case, its start-up routine run
// on load.
#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <string>

#include "platform/library.h"

namespace {

TEST(CoreExports, LoadsByNameInAnyCaseAndAnswersThroughTheTable) {
  std::wstring upper = EXPORT_DLL_NAME;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  platform::LibraryHandle library = platform::load_library(platform::program_directory() + upper);
  ASSERT_NE(library, nullptr);
  using hash_open_fn = int (*)(intptr_t*);
  using hash_close_fn = int (*)(intptr_t);
  auto open = reinterpret_cast<hash_open_fn>(platform::library_symbol(library, 3));
  auto close = reinterpret_cast<hash_close_fn>(platform::library_symbol(library, 6));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(close, nullptr);
  intptr_t handle = 0;
  EXPECT_EQ(open(&handle), 0);  // the start-up routine ran on load
  EXPECT_NE(handle, 0);
  EXPECT_EQ(close(handle), 0);
  EXPECT_EQ(close(handle), 33);
  platform::free_library(library);
}

}  // namespace
