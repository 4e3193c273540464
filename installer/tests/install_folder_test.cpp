/*
 * Checks the rules that choose, compare, trim and refuse installation folders, each function by
 * itself on literal paths.
 */
#include "installer/install_folder.h"

#include <gtest/gtest.h>

namespace installer {
namespace {

// Only the drive of the given path is kept; an empty path falls back to C:.
TEST(InstallFolder, DefaultFromProgramFilesDrive) {
  EXPECT_EQ(default_install_folder(L"C:\\Program Files"), L"C:\\Quillmark");
  EXPECT_EQ(default_install_folder(L"D:\\Программы\\x"), L"D:\\Quillmark");
  EXPECT_EQ(default_install_folder(L""), L"C:\\Quillmark");
}

TEST(InstallFolder, PreviousInstallationIsTheLibrarysFolder) {
  EXPECT_EQ(previous_install_folder(L"C:\\Quillmark\\zarn_adm.dll"), L"C:\\Quillmark");
  EXPECT_FALSE(previous_install_folder(L"zarn_adm.dll"));
}

// With false first, the folders do not matter and D:\Other over C:\Quillmark is still an update in
// place; with true, a difference in case alone makes it update_elsewhere.
TEST(InstallFolder, KindOverPreviousComparesLetterForLetter) {
  EXPECT_EQ(kind_over_previous(false, L"D:\\Other", L"C:\\Quillmark"), InstallKind::update_in_place);
  EXPECT_EQ(kind_over_previous(true, L"C:\\Quillmark", L"C:\\Quillmark"), InstallKind::update_in_place);
  EXPECT_EQ(kind_over_previous(true, L"C:\\QUILLMARK", L"C:\\Quillmark"), InstallKind::update_elsewhere);
}

TEST(InstallFolder, TrimsOneQuoteThenOneBackslash) {
  EXPECT_EQ(trim_install_folder(L"C:\\Q\\\""), L"C:\\Q");
  EXPECT_EQ(trim_install_folder(L"C:\\Q\\\\"), L"C:\\Q\\");
  EXPECT_EQ(trim_install_folder(L"C:\\Q\"\""), L"C:\\Q\"");
  EXPECT_EQ(trim_install_folder(L"\""), L"");
}

TEST(InstallFolder, RefusesWhatWouldBreakTheFilesAndCommands) {
  // A bare drive passes but C:Quillmark does not: Windows takes that form relative to the drive's
  // current folder.
  for (const wchar_t* good : {L"C:\\Program Files\\Quillmark", L"C:", L"d:\\Банк 100%", L"\\\\server\\share\\q"}) {
    EXPECT_TRUE(install_folder_acceptable(good)) << std::string(good, good + wcslen(good)).size();
  }
  for (const wchar_t* bad : {L"", L"Quillmark", L"\\Quillmark", L"C:Quillmark", L"C:\\a\"b", L"C:\\a<b", L"C:\\a>b",
                             L"C:\\a|b", L"C:\\a*", L"C:\\a?", L"C:\\a\nb", L"C:\\a\tb", L"C:\\a:b", L"1:\\a"}) {
    EXPECT_FALSE(install_folder_acceptable(bad)) << std::string(bad, bad + wcslen(bad)).size();
  }
}

}  // namespace
}  // namespace installer
