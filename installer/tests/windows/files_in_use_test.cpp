// Extraction over files in use: a loaded library is moved aside to a name
// of 16 hexadecimal digits, its deletion scheduled for the next restart and
// the new file written; a file held open without sharing cannot be moved
// and ends the extraction with 2, intact; a creation that still fails after
// the move puts the old file back.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "installer/windows/payload_extract.h"
#include "installer/windows/replacing_file.h"
#include "platform/file_faults.h"
#include "platform/launcher.h"
#include "testing/windows_run.h"
#include "rar.hpp"

bool CreateReplacingLocked(File* F, const wchar* Name, uint Mode);

namespace {

namespace fs = std::filesystem;

const wchar_t folder[] = L"C:\\zarn_installer_in_use";

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> moved_aside() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.size() == 24 && name.compare(16, 8, L".tmp.$$$") == 0 &&
        name.find_first_not_of(L"0123456789abcdef") == 16)
      found.push_back(entry.path());
  }
  return found;
}

std::wstring pending_renames() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return L"";
  DWORD size = 0;
  std::wstring text;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    text.resize(size / sizeof(wchar_t) + 1);
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&text[0]), &size);
    for (wchar_t& c : text) c = c == 0 ? L'|' : c;
  }
  RegCloseKey(key);
  return text;
}

class FilesInUse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    ASSERT_EQ(installer::extract_payload(L"Ostrel_test.exe", folder), 0);
  }
  const fs::path stage_ = ZARN_TEST_DATA_DIR;
};

TEST_F(FilesInUse, LoadedLibraryIsMovedAsideAndReplaced) {
  const fs::path library = fs::path(folder) / "Lumeron64.dll";
  HMODULE loaded = LoadLibraryW(library.c_str());
  ASSERT_NE(loaded, nullptr);
  const auto before = moved_aside();
  EXPECT_EQ(installer::extract_payload(L"Ostrel_test.exe", folder), 0);
  EXPECT_TRUE(installer::extraction_replaced_files());
  const auto after = moved_aside();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(bytes_of(library), bytes_of(stage_ / "Lumeron64.dll"));
  EXPECT_NE(pending_renames().find(after.back().filename().wstring()), std::wstring::npos);
  FreeLibrary(loaded);

  // Wine's restart carries out the scheduled deletion.
  const auto restart = testing_support::run_windows_program(platform::system_program(L"wineboot.exe"), {L"-r"});
  EXPECT_EQ(restart.code, 0u);
  EXPECT_FALSE(fs::exists(after.back()));
  EXPECT_EQ(bytes_of(library), bytes_of(stage_ / "Lumeron64.dll"));
}

TEST_F(FilesInUse, FileOpenWithoutSharingStopsTheExtractionIntact) {
  const fs::path held = fs::path(folder) / "shablon.rtf";
  { std::ofstream(held, std::ios::binary | std::ios::trunc) << "the installed copy"; }
  const auto before = moved_aside();
  HANDLE handle = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(installer::extract_payload(L"Ostrel_test.exe", folder), 2);
  CloseHandle(handle);
  EXPECT_EQ(bytes_of(held), "the installed copy");
  EXPECT_EQ(moved_aside().size(), before.size());
}

// UnRAR's file creation itself, with the fault hook failing the creation
// that follows the move: the loaded library is back under its name.
TEST_F(FilesInUse, CreationFailingAfterTheMovePutsTheOldFileBack) {
  const fs::path library = fs::path(folder) / "Caskel64.dll";
  HMODULE loaded = LoadLibraryW(library.c_str());
  ASSERT_NE(loaded, nullptr);
  const std::string installed = bytes_of(library);
  const auto before = moved_aside();
  platform::file_fault_arm(platform::FileStep::create, 2);  // the first fails of itself
  File file;
  EXPECT_FALSE(CreateReplacingLocked(&file, library.c_str(), FMF_UPDATE | FMF_SHAREREAD));
  EXPECT_TRUE(platform::file_fault_fired());
  platform::file_fault_disarm();
  EXPECT_EQ(bytes_of(library), installed);
  EXPECT_EQ(moved_aside().size(), before.size());
  FreeLibrary(loaded);
}

// UnRAR keeps every entry inside the folder: a climbing name loses its
// "..", a rooted one its root, and a drive's colon becomes '_'.
TEST(ExtractionNames, EntriesStayInsideTheFolder) {
  const fs::path outside = L"C:\\zarn_installer_names";
  const fs::path inside = outside / L"a" / L"b";
  std::error_code ignored;
  fs::remove_all(outside, ignored);
  fs::remove(L"C:\\rooted.txt", ignored);
  fs::create_directories(inside);
  ASSERT_EQ(installer::extract_payload(L"hostile_names.rar", inside.wstring()), 0);
  EXPECT_TRUE(fs::exists(inside / L"climbed.txt"));
  EXPECT_TRUE(fs::exists(inside / L"rooted.txt"));
  EXPECT_TRUE(fs::exists(inside / L"C_" / L"drive.txt"));
  EXPECT_FALSE(fs::exists(outside / L"climbed.txt"));
  EXPECT_FALSE(fs::exists(outside / L"a" / L"climbed.txt"));
  EXPECT_FALSE(fs::exists(L"C:\\rooted.txt"));
  EXPECT_FALSE(fs::exists(L"C:\\drive.txt"));
}

}  // namespace
