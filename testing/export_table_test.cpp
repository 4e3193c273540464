// Every row of a library's export table: an exported function is reachable
// by name and by ordinal and both lead to the same code; a row not yet
// built, or one for the other build, is not exported at all (its name may
// still be, at the ordinal of this build's row). Built once per
// library by zarn_add_export_test, which defines EXPORT_SUITE,
// EXPORT_DLL_NAME, EXPORT_ROWS, EXPORT_ROW_COUNT and EXPORT_MIN_EXPORTED.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/library.h"

namespace {

struct ExportRow {
  int ordinal;
  const char* name;
  bool exported;
  bool ordinal_only;  // reached by its ordinal, under no plain name
};

const ExportRow export_rows[] = {
#include EXPORT_ROWS
};

bool exported_by_another_row(const ExportRow& row) {
  for (const ExportRow& other : export_rows)
    if (&other != &row && other.exported && std::strcmp(other.name, row.name) == 0) return true;
  return false;
}

TEST(EXPORT_SUITE, EveryRowIsReachableByNameAndOrdinal) {
  platform::LibraryHandle library = platform::load_library(EXPORT_DLL_NAME);
  ASSERT_NE(library, nullptr) << "the library did not load";
  int exported = 0;
  for (const ExportRow& row : export_rows) {
    SCOPED_TRACE(row.name);
    void* by_name = platform::library_symbol(library, row.name);
    void* by_ordinal = platform::library_symbol(library, row.ordinal);
    if (row.exported && row.ordinal_only) {
      ++exported;
      EXPECT_NE(by_ordinal, nullptr);
      if (!exported_by_another_row(row)) {
        EXPECT_EQ(by_name, nullptr);
      }
    } else if (row.exported) {
      ++exported;
      EXPECT_NE(by_name, nullptr);
      EXPECT_EQ(by_name, by_ordinal);
    } else {
      if (!exported_by_another_row(row)) {
        EXPECT_EQ(by_name, nullptr);
      }
      EXPECT_EQ(by_ordinal, nullptr);
    }
  }
  EXPECT_EQ(sizeof export_rows / sizeof export_rows[0], std::size_t{EXPORT_ROW_COUNT});
  EXPECT_GE(exported, EXPORT_MIN_EXPORTED);
  platform::free_library(library);
}

// Ordinals are unique over the whole table; a name has one row in each build.
TEST(EXPORT_SUITE, OrdinalsAndNamesAreUnique) {
  for (const ExportRow& a : export_rows)
    for (const ExportRow& b : export_rows)
      if (&a != &b) {
        EXPECT_NE(a.ordinal, b.ordinal) << a.name << " " << b.name;
        if (a.exported && b.exported) {
          EXPECT_STRNE(a.name, b.name);
        }
      }
}

}  // namespace
