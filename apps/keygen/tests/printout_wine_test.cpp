// The printout handed on under Wine: Word found through the Office keys (a
// recorder in its place) gets the printout's path, blanks and Cyrillic in
// it, as its one argument; without Office the shell's "open" reaches the
// program registered for ".rtf" (a recorder too) in the printout's folder;
// Wine's RichEdit reads each printout back as the text it shows.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "apps/keygen/public_key_printout.h"
#include "core/binding/core_linked.h"
#include "platform/codepage.h"
#include "platform/launcher.h"
#include "platform/library.h"
#include "testing/launching_view.h"
#include "testing/office_registry.h"
#include "testing/rich_edit_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LaunchingView;
using testing_support::rich_edit_text;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// Wine 8 reads the classes from HKEY_LOCAL_MACHINE only (a key under
// HKCU\Software\Classes is not seen through HKEY_CLASSES_ROOT): the open
// command of the class ".rtf" names is pointed at the recorder, and put back.
const wchar_t rtf_open_command[] = L"Software\\Classes\\rtffile\\shell\\open\\command";

std::wstring default_of(HKEY root, const std::wstring& key) {
  wchar_t value[2048] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"";
  return value;
}

void set_default(HKEY root, const std::wstring& key, const std::wstring& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

class PrintoutHandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.core = binding::linked_core();
    state_.settings.shablon = ZARN_SHIPPED_TEMPLATE;
    state_.owner = {L"Иванов Иван Иванович", L"Главный бухгалтер", L"Банк"};
    for (int i = 0; i < 256; ++i) record_[i] = static_cast<std::uint8_t>(i * 7 + 3);
    environment_.set("ZARN_RECORDER_LOG", (folder_ / "recorded.txt").wstring());
    fs::create_directories(folder_ / "Мои ключи");
  }
  void TearDown() override {
    if (!saved_open_command_.empty()) set_default(HKEY_LOCAL_MACHINE, rtf_open_command, saved_open_command_);
  }

  // The recorder as `name` in `folder`.
  fs::path recorder_as(const fs::path& folder, const std::wstring& name) {
    fs::create_directories(folder);
    const fs::path copy = folder / name;
    fs::copy_file(fs::path(platform::program_directory()) / "argument_recorder.exe", copy,
                  fs::copy_options::overwrite_existing);
    return copy;
  }

  std::vector<std::string> recorded() { return testing_support::recorded_lines(folder_ / "recorded.txt"); }

  std::wstring printout(const char* name) const { return (folder_ / "Мои ключи" / name).wstring(); }

  testing_support::TestFolder folder_{"keygen-handoff"};
  testing_support::OfficeRegistry office_{folder_.path()};
  testing_support::EnvironmentScope environment_;
  keygen::FerrowState state_;
  std::uint8_t record_[256];
  std::wstring saved_open_command_;
};

TEST_F(PrintoutHandOff, WordGetsThePathAsItsOneArgument) {
  const fs::path office = folder_ / "Program Files" / "Офис 16";
  recorder_as(office, L"WinWord.exe");
  office_.put(platform::RegistryRoot::local_machine, L"16.0\\Word\\InstallRoot", L"Path",
              testing_support::wide_text_value(office.wstring() + L"\\"));
  LaunchingView view;
  const std::wstring path = printout("ABCD0001.rtf");
  EXPECT_EQ(keygen::PrintPublicKeyForm(state_, view, record_, "ABCD0001sIvanov", nullptr, path), 0);
  EXPECT_TRUE(view.boxes.empty());
  const std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], utf8(path));

  const std::wstring text = rich_edit_text(path);
  for (const wchar_t* part : {L"Владелец ключа: Иванов Иван Иванович", L"Идентификатор: ABCD0001sIvanov",
                              L"03 0A 11 18 1F 26 2D 34 3B 42 49 50 57 5E 65 6C", L"Ключ ABCD0001 принадлежит"})
    EXPECT_NE(text.find(part), std::wstring::npos) << utf8(part) << "\n" << utf8(text);
  EXPECT_EQ(text.find(L"Номер таблетки"), std::wstring::npos) << utf8(text);
}

TEST_F(PrintoutHandOff, WithoutOfficeTheShellOpensIt) {
  const fs::path editor = recorder_as(folder_ / "editor", L"editor.exe");
  ASSERT_EQ(default_of(HKEY_CLASSES_ROOT, L".rtf"), L"rtffile");
  saved_open_command_ = default_of(HKEY_LOCAL_MACHINE, rtf_open_command);
  ASSERT_FALSE(saved_open_command_.empty());
  set_default(HKEY_LOCAL_MACHINE, rtf_open_command, L"\"" + editor.wstring() + L"\" \"%1\"");
  LaunchingView view;  // Yes to the question
  const std::uint8_t number[8] = {0x0C, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xA7};
  const std::wstring path = printout("Аб{_}В01.rtf");
  const std::string identifier = platform::from_wide(L"Аб{\\}В01sИванов", platform::CodePage::cp1251);
  EXPECT_EQ(keygen::PrintPublicKeyForm(state_, view, record_, identifier, number, path), 1);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text.rfind(L"Не могу запустить WinWord!!!", 0), 0u);
  // The editor runs in the printout's folder with the file (Wine's shell
  // hands "%1" on as the name it was given there).
  const std::vector<std::string> lines = recorded();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1");
  const fs::path folder = fs::path(path).parent_path();
  EXPECT_TRUE(lines[1] == utf8(path) || lines[1] == utf8(fs::path(path).filename().wstring())) << lines[1];
  EXPECT_TRUE(fs::equivalent(fs::path(platform::to_wide(lines[2].substr(3), platform::CodePage::utf8)), folder))
      << lines[2];

  const std::wstring text = rich_edit_text(path);
  for (const wchar_t* part : {L"Идентификатор: Аб{\\}В01sИванов", L"Номер таблетки: 0C 112233445566 A7",
                              L"Ключ Аб{\\}В01 принадлежит"})
    EXPECT_NE(text.find(part), std::wstring::npos) << utf8(part) << "\n" << utf8(text);
}

}  // namespace
