// Loading libraries: a library finds its own file, and a bare name is never
// looked for in the current folder, where a planted library of that name
// would otherwise be taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/library.h"
#include "testing/test_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

int local_function() { return 7; }

TEST(Library, AModuleFindsItsOwnFile) {
  const fs::path own = platform::module_path(reinterpret_cast<const void*>(&local_function));
  EXPECT_EQ(own.parent_path(), fs::path(platform::program_directory()).parent_path());
  EXPECT_EQ(own.stem().string(), "platform_test");
  EXPECT_EQ(platform::module_path(nullptr), L"");
}

TEST(Library, BareNamesNeverComeFromTheCurrentFolder) {
  testing_support::TestFolder folder("library-current-folder");
  const fs::path planted = folder / PLANTED_FILE;
  fs::copy_file(fs::path(platform::program_directory()) / LIBRARY_FILE, planted);
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  platform::LibraryHandle safe = platform::load_library_no_current_folder(L"zarn_planted.dll");
#ifdef _WIN32
  // The system's own order would have taken it.
  HMODULE unsafe = LoadLibraryW(L"zarn_planted.dll");
  EXPECT_NE(unsafe, nullptr);
  if (unsafe != nullptr) FreeLibrary(unsafe);
#endif
  fs::current_path(before);
  EXPECT_EQ(safe, nullptr);
  platform::free_library(safe);
  // By its full path it loads.
  platform::LibraryHandle named = platform::load_library(planted.wstring());
  EXPECT_NE(named, nullptr);
  platform::free_library(named);
}

}  // namespace
