// The path helpers of the dialogs and their hosts, and the removable-disk
// check.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "common/dialog_paths.h"
#include "common/drive_choice.h"
#include "common/tests/message_box_recorder.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/test_folder.h"

namespace {

// The pointer size tells which build is running. The library tests below use it to pick the file
// name to expect, since the 32-bit and 64-bit builds load differently named libraries from the
// same folder.
constexpr bool build_64 = sizeof(void*) == 8;

TEST(AppendBackslash, OnlyANonEmptyPathWithoutOneGetsIt) {
  // An empty path stays empty, because a lone backslash would turn "the current folder" into the
  // root of the drive. A trailing forward slash already counts as a separator, so "/media/key/"
  // gets no backslash after it.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"", L""}, {L"C:", L"C:\\"}, {L"C:\\", L"C:\\"}, {L"C:\\keys", L"C:\\keys\\"}, {L"/media/key/", L"/media/key/"}};
  for (const auto& [in, out] : cases) {
    std::wstring path = in;
    common::AppendBackslash(path);
    EXPECT_EQ(path, out) << path;
  }
}

TEST(MakeGkUzPaths, OneBackslashBetweenFolderAndName) {
  common::GkUzPaths paths;
  ASSERT_TRUE(common::MakeGkUzPaths(L"A:", paths));
  EXPECT_EQ(paths.gk, L"A:\\gk.db3");
  EXPECT_EQ(paths.uz, L"A:\\uz.db3");
  ASSERT_TRUE(common::MakeGkUzPaths(L"A:\\keys\\", paths));
  EXPECT_EQ(paths.gk, L"A:\\keys\\gk.db3");
  // An empty folder gives the bare file names, so they resolve against the current folder.
  ASSERT_TRUE(common::MakeGkUzPaths(L"", paths));
  EXPECT_EQ(paths.uz, L"uz.db3");
  // 531 characters fit the 532-byte buffer with its end; one more does not.
  ASSERT_TRUE(common::MakeGkUzPaths(std::wstring(524, L'k'), paths));
  // 524 characters of folder, one backslash and the 6 of "gk.db3" make 531, and the terminating
  // zero fills the last of the 532 places.
  EXPECT_EQ(paths.gk.size(), 531u);
  EXPECT_FALSE(common::MakeGkUzPaths(std::wstring(525, L'k'), paths));
  // The refused call leaves the result of the call before it in place, so callers must go by the
  // return value and not by whether the paths are filled.
  EXPECT_EQ(paths.gk.size(), 531u);
}

TEST(LibraryBeside, TheFolderOfTheConfiguredPathAndTheBuildsName) {
  // Just the folder of the configured path is kept. The last argument is the ending for a 64-bit
  // build, while a 32-bit build ends the name in plain ".dll".
  EXPECT_EQ(common::LibraryBesidePath(L"C:\\Quillmark\\zarn_adm.dll", L"Derkel", L"64.dll"),
            build_64 ? L"C:\\Quillmark\\Derkel64.dll" : L"C:\\Quillmark\\Derkel.dll");
  // With ".dll" as the 64-bit ending both builds agree, so this case needs no choice. A configured
  // path without a folder gives a bare name.
  EXPECT_EQ(common::LibraryBesidePath(L"zarn_adm.dll", L"Sigmora", L".dll"), L"Sigmora.dll");
  // The core has a different name in each build, not merely another ending. The file named in the
  // path does not matter: a folder with its backslash and a path to some other library lead to the
  // same core.
  EXPECT_EQ(common::CryptoCorePath(L"C:\\Quillmark\\"),
            build_64 ? L"C:\\Quillmark\\zarn_viz64.dll" : L"C:\\Quillmark\\zarn_adm.dll");
  EXPECT_EQ(common::CryptoCorePath(L"C:\\Quillmark\\anything.dll"),
            build_64 ? L"C:\\Quillmark\\zarn_viz64.dll" : L"C:\\Quillmark\\zarn_adm.dll");
}

TEST(LibraryBeside, LoadCryptoCoreFindsTheBuiltCore) {
  // The settings.ini name merely marks the folder, as the loader puts the core's own name in its
  // place.
  const platform::LibraryHandle core = common::LoadCryptoCore(platform::program_directory() + L"settings.ini");
  ASSERT_NE(core, nullptr);
  // Finding an exported function shows that the handle belongs to the real core and not just to
  // some library that loaded.
  EXPECT_NE(platform::library_symbol(core, "cr_init"), nullptr);
  platform::free_library(core);
  // A folder without the core gives null. The loader does not fall back to the copy beside the
  // program, which the lines above have just loaded.
  EXPECT_EQ(common::LoadCryptoCore(platform::program_directory() + L"missing\\x"), nullptr);
}

// A folder's name as the helpers take it (UTF-8 on Linux whatever the locale).
std::wstring wide_of(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return platform::to_wide(path.string(), platform::CodePage::utf8);
#endif
}

// The environment member is declared after the folder and so is destroyed before it, while the
// folder that the variables name still exists.
class PrivateTempPath : public ::testing::Test {
 protected:
  testing_support::TestFolder folder{"tempcert"};
  testing_support::EnvironmentScope environment;
};

TEST_F(PrivateTempPath, TmpThenTempTakenAsTheyAre) {
  // Cyrillic letters and a space in the folder's name would show a conversion through the wrong
  // code page, or a cut at the space.
  const std::filesystem::path tmp = folder / "Временные файлы";
  const std::filesystem::path temp = folder / "temp";
  std::filesystem::create_directories(tmp);
  std::filesystem::create_directories(temp);
  environment.set("TMP", wide_of(tmp));
  environment.set("TEMP", wide_of(temp));
  std::wstring path;
  ASSERT_TRUE(common::MakePrivateTempPath(path, L"tempcert.cer"));
  // A search backwards from position 0 can match at the start alone, so this is a "starts with"
  // test.
  EXPECT_EQ(path.rfind(wide_of(tmp), 0), 0u);
  // 13 characters are the backslash and the 12 of "tempcert.cer".
  EXPECT_EQ(path.substr(path.size() - 13), L"\\tempcert.cer");
  // The user's private folder was made in TMP.
  std::vector<std::filesystem::directory_entry> made(std::filesystem::directory_iterator(tmp), {});
  // One entry means that the call made the private folder and put nothing else beside it.
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0].is_directory());
  EXPECT_EQ(made[0].path().filename().string().rfind("zarn-", 0), 0u);

  // An empty TMP counts as not set, so the choice passes on to TEMP.
  environment.set("TMP", L"");
  ASSERT_TRUE(common::MakePrivateTempPath(path, L"tempcert.p7b"));
  EXPECT_EQ(path.rfind(wide_of(temp), 0), 0u);
  EXPECT_EQ(path.substr(path.size() - 13), L"\\tempcert.p7b");
  // Any name, in the same private folder: an Office document's copy keeps its own.
  const std::wstring private_folder = path.substr(0, path.size() - 12);
  ASSERT_TRUE(common::MakePrivateTempPath(path, L"Отчёт.docx"));
  // Cutting 12 characters above left the backslash at the end of private_folder, so the name is
  // joined directly. Equality also shows that a second call reuses the folder instead of making
  // another one.
  EXPECT_EQ(path, private_folder + L"Отчёт.docx");
}

TEST_F(PrivateTempPath, APathReaching520CharactersIsRefusedNotCut) {
  std::wstring path = L"unchanged";
  // The 520 letters reach the limit by themselves, so the length of the test's own folder makes no
  // difference to the outcome.
  environment.set("TMP", folder.wide() + L"\\" + std::wstring(520, L't'));
  EXPECT_FALSE(common::MakePrivateTempPath(path, L"tempcert.cer"));
  EXPECT_EQ(path, L"unchanged");
}

class RemovableMedia : public ::testing::Test {
 protected:
  testing_support::TestFolder folder{"removable"};
  testing_support::EnvironmentScope environment;
  // Takes the boxes that the check would show, so that a refusal does not stop the test to wait
  // for a click.
  MessageBoxRecorder boxes;

  // A path "X:\hash.adm" on a drive letter that names the test's folder.
  std::wstring on_drive(const char* name) {
    // The file hash.adm is written whatever name is asked for, so on_drive("none.adm") gives a
    // missing file on a drive that does exist. The temporary stream closes at the end of the
    // statement, before the check looks for the file.
    std::ofstream(folder / "hash.adm") << "value";
#ifdef _WIN32
    return (folder / name).wstring();
#else
    // On Linux this variable says which folder stands behind the letter Q.
    environment.set("ZARN_DRIVE_Q", folder.wide());
    // Widening the name byte by byte is right for ASCII names, which is what the tests pass.
    return std::wstring(L"Q:\\") + std::wstring(name, name + std::strlen(name));
#endif
  }
  // Answers the same type for every letter, so a test need not know which drive its folder is
  // really on.
  static common::DriveTypeOf every_drive(platform::DriveType type) {
    return [type](wchar_t) { return type; };
  }
};

TEST_F(RemovableMedia, AFileOnARemovableDrivePasses) {
  EXPECT_EQ(common::CheckRemovableMedia(nullptr, on_drive("hash.adm"), every_drive(platform::DriveType::removable)),
            0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RemovableMedia, AMissingFileNamesThePathTwice) {
  const std::wstring path = on_drive("none.adm");
  // The drive is reported as removable, so the missing file is the one possible reason for the
  // refusal.
  EXPECT_EQ(common::CheckRemovableMedia(nullptr, path, every_drive(platform::DriveType::removable)), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string name = platform::from_wide(path, platform::CodePage::utf8);
  EXPECT_EQ(boxes.boxes[0].text, "Файл " + name +
                                     " не найден на съемном носителе!\n\nПроверьте наличие съемного носителя "
                                     "(дискета, флеш–накопитель) в компьютере\nи наличие файла " +
                                     name + " на съемном носителе");
  EXPECT_EQ(boxes.boxes[0].caption, "Ошибка доступа к файлу");
  EXPECT_EQ(boxes.boxes[0].icon, platform::MessageIcon::error);
}

TEST_F(RemovableMedia, AFixedDriveOrAPathWithoutADriveIsRefused) {
  const std::wstring path = on_drive("hash.adm");
  // Here the file exists and the drive type alone causes the refusal, which has another text and
  // caption than a missing file.
  EXPECT_EQ(common::CheckRemovableMedia(nullptr, path, every_drive(platform::DriveType::fixed)), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Файл " + platform::from_wide(path, platform::CodePage::utf8) +
                                     " должен лежать на съемном носителе!\n\nПеренесите файл на съемный носитель "
                                     "(дискета, флеш–накопитель) и измените настройки Quillmark");
  EXPECT_EQ(boxes.boxes[0].caption, "Ошибка файла");
#ifndef _WIN32
  // Found through a relative path: no drive letter, so not removable.
  std::filesystem::current_path(folder.path());
  EXPECT_EQ(common::CheckRemovableMedia(nullptr, L"hash.adm", every_drive(platform::DriveType::removable)), 1);
  // Leaves the folder before the fixture is torn down, so that the process does not stand in a
  // folder that is going away.
  std::filesystem::current_path(folder.path().parent_path());
  EXPECT_EQ(boxes.boxes.size(), 2u);
#endif
}

}  // namespace
