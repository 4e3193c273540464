// Every row of the export table: an exported function is reachable by name
// and by ordinal and both lead to the same code; a row not yet built is
// not exported at all.
#include <gtest/gtest.h>

#include "platform/library.h"

namespace {

struct ExportRow {
  int ordinal;
  const char* name;
  bool exported;
};

const ExportRow export_rows[] = {
#include CORE_EXPORT_ROWS
};

TEST(CoreExports, EveryRowIsReachableByNameAndOrdinal) {
  platform::LibraryHandle library = platform::load_library(CORE_DLL_NAME);
  ASSERT_NE(library, nullptr) << "the crypto core did not load";
  int exported = 0;
  for (const ExportRow& row : export_rows) {
    SCOPED_TRACE(row.name);
    void* by_name = platform::library_symbol(library, row.name);
    void* by_ordinal = platform::library_symbol(library, row.ordinal);
    if (row.exported) {
      ++exported;
      EXPECT_NE(by_name, nullptr);
      EXPECT_EQ(by_name, by_ordinal);
    } else {
      EXPECT_EQ(by_name, nullptr);
      EXPECT_EQ(by_ordinal, nullptr);
    }
  }
  EXPECT_EQ(sizeof export_rows / sizeof export_rows[0], 102u);
  EXPECT_GE(exported, 7);
  platform::free_library(library);
}

TEST(CoreExports, OrdinalsAndNamesAreUnique) {
  for (const ExportRow& a : export_rows)
    for (const ExportRow& b : export_rows)
      if (&a != &b) {
        EXPECT_NE(a.ordinal, b.ordinal) << a.name << " " << b.name;
        EXPECT_STRNE(a.name, b.name);
      }
}

TEST(CoreExports, LoadsByNameInAnyCaseAndAnswersThroughTheTable) {
  std::wstring upper = CORE_DLL_NAME;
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
