#include "platform/file_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "testing/test_folder.h"

namespace {

TEST(MaskMatching, FindFirstFileRules) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
  };
  const Case cases[] = {
      {L"*.*", L"README", true},           // every name, with or without a dot
      {L"*.*", L"a.b.c", true},
      {L"*", L".hidden", true},
      {L"*.txt", L"a.txt", true},
      {L"*.txt", L"A.TXT", true},          // case-insensitive
      {L"*.txt", L"a.txt.sgn", false},
      {L"*.txt", L"a.txtx", false},
      {L"*.TXT", L"отчёт.txt", true},
      {L"ОТЧЁТ.*", L"отчёт.doc", true},   // Cyrillic letters fold too
      {L"a?c", L"abc", true},
      {L"a?c", L"ac", false},
      {L"a?c", L"abbc", false},
      {L"a*c", L"ac", true},
      {L"a*c", L"abxbc", true},
      {L"a*c*d", L"acxcd", true},
      {L"a*c*d", L"acxc", false},
      {L"*.CRY", L"x.cry", true},
      {L"exact.name", L"exact.name", true},
      {L"exact.name", L"exact.nam", false},
      {L"**", L"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::mask_matches(c.pattern, c.name), c.matches)
        << std::string(c.pattern, c.pattern + wcslen(c.pattern)).c_str();
}

TEST(MaskMatching, FolderPrefix) {
  EXPECT_EQ(platform::mask_folder(L"*.txt"), L"");
  EXPECT_EQ(platform::mask_folder(L"a:*.txt"), L"a:");
  EXPECT_EQ(platform::mask_folder(L"C:\\dir\\sub\\*.txt"), L"C:\\dir\\sub\\");
  EXPECT_EQ(platform::mask_folder(L"dir/sub\\x"), L"dir/sub\\");
  EXPECT_EQ(platform::mask_folder(L"C:\\"), L"C:\\");
}

void touch(const std::filesystem::path& path) { std::ofstream(path, std::ios::binary) << "x"; }

// Ordinary files only, sorted, taken whole before the caller writes anything.
TEST(MaskWalk, ListsOrdinaryFilesSorted) {
  testing_support::TestFolder folder("walk");
  for (const char* name : {"b.txt", "A.txt", "c.TXT", "d.txt.sgn", "e.doc"}) touch(folder / name);
  std::filesystem::create_directory(folder / "dir.txt");
  const std::wstring mask = folder.wide() + L"\\*.txt";
  EXPECT_EQ(platform::matching_files(mask), (std::vector<std::wstring>{L"A.txt", L"b.txt", L"c.TXT"}));
  EXPECT_EQ(platform::matching_files(folder.wide() + L"/*.*").size(), 5u);
  EXPECT_TRUE(platform::matching_files(folder.wide() + L"\\*.none").empty());
  EXPECT_TRUE(platform::matching_files(folder.wide() + L"\\missing\\*.*").empty());
  EXPECT_TRUE(platform::matching_files(folder.wide() + L"\\").empty());
}

#ifndef _WIN32
// One table on both systems: FindFirstFileW under Wine and the walk's own
// matching natively give the same names ("*." is left out: Wine differs
// from Windows there).
TEST(MaskWalk, MatchesFindFirstFile) {
  testing_support::TestFolder folder("walk-table");
  for (const char* name : {"README", "notes.txt", "Data.TXT", "a.b.c", "ab", "abc", "x.tx"}) touch(folder / name);
  std::filesystem::create_directory(folder / "sub.txt");
  const std::vector<std::wstring> all = {L"a.b.c", L"ab", L"abc", L"Data.TXT", L"notes.txt", L"README", L"x.tx"};
  struct Case {
    const wchar_t* mask;
    std::vector<std::wstring> names;
  };
  const Case cases[] = {
      {L"*.*", all},
      {L"*", all},
      {L"*.txt", {L"Data.TXT", L"notes.txt"}},
      {L"*.TXT", {L"Data.TXT", L"notes.txt"}},
      {L"readme", {L"README"}},
      {L"?b", {L"ab"}},
      {L"a?c", {L"abc"}},
      {L"?", {}},
      {L"a*", {L"a.b.c", L"ab", L"abc"}},
      {L"*c", {L"a.b.c", L"abc"}},
      {L"x.tx*", {L"x.tx"}},
      {L"DATA.*", {L"Data.TXT"}},
      {L"*.b.*", {L"a.b.c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::matching_files(folder.wide() + L"\\" + c.mask), c.names)
        << std::string(c.mask, c.mask + wcslen(c.mask)).c_str();
}

// The recursive walk's folders: every subfolder, "." and ".." left out.
TEST(MaskWalk, Subfolders) {
  testing_support::TestFolder folder("walk-folders");
  for (const char* name : {"bin", ".git", "Zeta", "a.dir"}) std::filesystem::create_directory(folder / name);
  touch(folder / "file");
  EXPECT_EQ(platform::subfolders(folder.wide()), (std::vector<std::wstring>{L".git", L"a.dir", L"bin", L"Zeta"}));
  EXPECT_EQ(platform::subfolders(folder.wide() + L"\\"), platform::subfolders(folder.wide()));
  EXPECT_TRUE(platform::subfolders(folder.wide() + L"\\missing").empty());
}

TEST(Drives, LettersMapToFoldersWithTheirKind) {
  testing_support::TestFolder folder("drives");
  std::filesystem::create_directory(folder / "a");
  touch(folder / "a" / "gk.db3");
  testing_support::EnvironmentScope environment;
  environment.set("ZARN_DRIVE_A", L"removable:" + (folder / "a").wstring());
  environment.set("ZARN_DRIVE_D", folder.wide() + L"/");
  EXPECT_EQ(platform::drive_type(L'a'), platform::DriveType::removable);
  EXPECT_EQ(platform::drive_type(L'A'), platform::DriveType::removable);
  EXPECT_EQ(platform::drive_type(L'D'), platform::DriveType::fixed);
  EXPECT_EQ(platform::drive_type(L'Q'), platform::DriveType::none);
  EXPECT_EQ(platform::drive_type(L'1'), platform::DriveType::none);
  const std::string a = (folder / "a").string();
  EXPECT_EQ(platform::native_path(L"a:\\gk.db3"), a + "/gk.db3");
  EXPECT_EQ(platform::native_path(L"A:/x\\y"), a + "/x/y");
  EXPECT_EQ(platform::native_path(L"A:gk.db3"), a + "/gk.db3");
  EXPECT_EQ(platform::native_path(L"d:\\a\\gk.db3"), folder.path().string() + "/a/gk.db3");
  EXPECT_EQ(platform::native_path(L"q:\\x"), "q:/x");
  EXPECT_EQ(platform::native_path(L"rel\\x"), "rel/x");
  std::FILE* file = platform::open_file(L"A:\\GK.db3", "rb");  // the name's case is the file system's
  EXPECT_EQ(file, nullptr);
  file = platform::open_file(L"A:\\gk.db3", "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(platform::matching_files(L"a:\\*.DB3"), (std::vector<std::wstring>{L"gk.db3"}));
  EXPECT_EQ(platform::matching_files(L"a:*.*"), (std::vector<std::wstring>{L"gk.db3"}));
}
#endif

TEST(MessageBoxHook, SeesEveryBoxAndGivesTheAnswer) {
  std::vector<platform::MessageBoxCall> seen;
  platform::MessageBoxHook previous = platform::set_message_box_hook([&](const platform::MessageBoxCall& call) {
    seen.push_back(call);
    return platform::answer_cancel;
  });
  platform::MessageBoxCall call;
  call.text = "Текст";
  call.caption = "Ошибка";
  call.icon = platform::MessageIcon::error;
  call.buttons = platform::MessageButtons::ok_cancel;
  EXPECT_EQ(platform::message_box(call), platform::answer_cancel);
  platform::set_message_box_hook(previous);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Текст");
  EXPECT_EQ(seen[0].caption, "Ошибка");
  EXPECT_EQ(seen[0].icon, platform::MessageIcon::error);
}

}  // namespace
