// Caskel64.dll's rundll32 entries with exact command lines, in a program run
// under a Russian system's code page (LANG=ru_RU.UTF-8: 1251): each entry on
// a file with a Cyrillic name (signed with the key under the master key, so
// that nothing is typed; encrypted in place and decrypted back), the
// summaries read back; a quoted path is a name with its quotes.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../../../tools/console/tests/console_keyset.h"
#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"
#include "testing/test_folder.h"
#include "testing/windows_run.h"

namespace {

namespace fs = std::filesystem;

// Expected texts are built as UTF-8 bytes, so a wide path is brought to that form before it is
// joined to them.
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// Binary mode keeps line ends as they stand. A file that is not there reads as an empty string, so
// a run without boxes gives "" from boxes().
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring system_program(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

// Each test gets its own folder, key drive and settings. Both tests then run an entry through
// rundll32() and judge it by its exit code, the logged boxes and the file's bytes.
class Entries : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp keeps the test body from running. The code page has to be this
    // one because the journal is read back as 1251 below.
    ASSERT_EQ(GetACP(), 1251u) << "the test runs under LANG=ru_RU.UTF-8";
    const console_test::KeySet& keys = console_test::key_set();
    drive_ = std::make_unique<console_test::RemovableDrive>(folder_.path());
    if (!drive_->usable()) GTEST_SKIP() << "no removable A: in this prefix";
    // The key files go to the removable drive and the settings below name them there, while the
    // mask file is used from the test's folder.
    for (const char* name : {"gk.db3", "uz.db3", "mk_user.key", "prnd.db3", "net1.skl", "net2.skl"})
      drive_->put(name);
    fs::copy_file(keys.folder / "mask.key", folder_.path() / "mask.key");
    environment_.set("ZARN_MESSAGE_BOX_LOG", (folder_ / "boxes.txt").wstring());
    // skey starts as net2.skl, the encrypting side; the first test switches it to net1.skl before
    // it decrypts.
    const std::pair<const char*, std::string> texts[] = {
        {"dll_path", utf8(platform::program_directory() + L"zarn_viz64.dll")},
        {"sys_key", "a.dat"}, {"sys_key2", "b.dat"}, {"sys_key3", "c.dat"}, {"sys_key4", "d.dat"},
        {"sys_key5", "e.dat"}, {"publman", "admin.dat"}, {"gk_db3", drive_->path("gk.db3")},
        {"uz_db3", drive_->path("uz.db3")}, {"dev_sys", drive_->path("mk_user.key")},
        {"mask", (folder_.path() / "mask.key").u8string()}, {"skey", drive_->path("net2.skl")},
        {"log_file", (folder_.path() / "журнал.log").u8string()}};
    for (const auto& [name, value] : texts)
      registry_.user(common::ReeParamName(name, 1), testing_support::text_value(value));
    const std::pair<const char*, std::uint32_t> numbers[] = {
        {"check_signdat", 0}, {"use_mask", 1}, {"tm_use", 0}, {"tm_gkuz", 0}, {"log_use", 1},
        {"ask_number", 0},    {"cr_number", 1}, {"cry_ext", 0}, {"decry_ext", 0}};
    for (const auto& [name, value] : numbers)
      registry_.user(common::ReeParamName(name, 1), testing_support::number_value(value));
  }

  // rundll32 with the entry and the rest of the line exactly as given.
  std::uint32_t rundll32(const wchar_t* entry, const std::wstring& rest) {
    // The box log is removed before each run, so boxes() holds the last run's boxes alone.
    // Removing a log that does not exist is no error.
    fs::remove(folder_ / "boxes.txt");
    const std::wstring dll = platform::program_directory() + L"Caskel64.dll";
    // The line is joined without any quoting, so blanks and quotes in the rest reach the entry
    // untouched: the first test's name has a blank and is passed bare.
    return testing_support::run_windows_command_line(system_program(L"rundll32.exe"),
                                                      L"rundll32.exe " + dll + L"," + entry + L" " + rest)
        .code;
  }
  std::string boxes() const { return bytes_of(folder_ / "boxes.txt"); }

  // Members are built in this order and destroyed in reverse: the folder has to exist before the
  // registry settings and the drive that take its path, and it goes after them.
  testing_support::TestFolder folder_{"caskel-entries"};
  testing_support::EnvironmentScope environment_;
  testing_support::SettingsRegistry registry_{folder_.path()};
  std::unique_ptr<console_test::RemovableDrive> drive_;
};

TEST_F(Entries, EachEntryOnACyrillicName) {
  const fs::path file = folder_.path() / L"платёжное поручение.txt";
  const std::string plain = "платёж на 2 400,00";
  std::ofstream(file, std::ios::binary) << plain;
  const std::string path = utf8(file.wstring());

  EXPECT_EQ(rundll32(L"SignFile", file.wstring()), 0u);
  // In the log a box is one line of caption, icon and text split by tabs. A line break inside the
  // text shows as a backslash and an n, and a real newline ends the box.
  EXPECT_NE(boxes().find("Подпись завершена\tnone\tПодписан файл: " + path + "\\nПодписал: " +
                         console_test::key_set().mk_id + "\n"),
            std::string::npos)
      << boxes();
  unsigned char signature[64];
  int signature_size = sizeof signature;
  char id[40] = {};
  int id_size = sizeof id;
  int block = 0;
  // The signature is read back from the file by the core itself; the sizes go in as the room in
  // the buffers.
  ASSERT_EQ(cr_file_get_sign_structW(console_test::key_set().context, file.wstring().c_str(), 0, signature,
                                     &signature_size, id, &id_size, &block),
            0);
  EXPECT_EQ(id, console_test::key_set().mk_id);
  // Decryption has to give back the signed file, not the plain text, so the bytes are kept after
  // signing.
  const std::string signed_bytes = bytes_of(file);

  // In place by subscriber 2 for the centre, and back at the centre.
  EXPECT_EQ(rundll32(L"EncryptFile", file.wstring()), 0u);
  EXPECT_EQ(boxes(), "Шифрование завершено\tnone\tЗашифрован файл: \"" + path + "\"\\nВ адрес абонента номер: 1\n");
  // The comparison sits inside EXPECT_TRUE, so a failure does not print the encrypted bytes.
  EXPECT_TRUE(bytes_of(file) != signed_bytes);
  registry_.user(common::ReeParamName("skey", 1), testing_support::text_value(drive_->path("net1.skl")));
  EXPECT_EQ(rundll32(L"DecryptFile", file.wstring()), 0u);
  EXPECT_EQ(boxes(), "Расшифрование завершено\tnone\tРасшифрован файл: " + path + "\n");
  EXPECT_TRUE(bytes_of(file) == signed_bytes);

  // The journal is written in code page 1251 and is turned into UTF-8 to compare with the
  // literals.
  const std::string log = platform::from_wide(
      platform::to_wide(bytes_of(folder_.path() / "журнал.log"), platform::CodePage::cp1251), platform::CodePage::utf8);
  EXPECT_NE(log.find("Файл: \"" + path + "\"\n\t\tПодписал \"" + console_test::key_set().mk_id + "\" - OK\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Расшифрован файл: \"" + path + "\" - OK\n"), std::string::npos) << log;
}

TEST_F(Entries, AQuotedPathIsANameWithItsQuotes) {
  const fs::path file = folder_.path() / L"документ.txt";
  std::ofstream(file, std::ios::binary) << "текст";
  const std::wstring quoted = L"\"" + file.wstring() + L"\"";
  // The exit code is 0 here too, although the file is not signed; only the boxes tell the failure.
  EXPECT_EQ(rundll32(L"SignFile", quoted), 0u);
  // Two boxes are expected, the failure and then the summary. The first text ends with a line
  // break of its own, hence the escaped one right before the real one.
  EXPECT_EQ(boxes(), "Файл не подписан!\terror\tФайл: " + utf8(quoted) +
                         "\\nНе подписан!\\nИспользуется другим приложением\\n\nПодпись завершена\tnone\tФайл не "
                         "был подписан: " +
                         utf8(quoted) + "\n");
  // The file whose name lacks the quotes has to stay unsigned.
  EXPECT_EQ(bytes_of(file), "текст");
}

}  // namespace
