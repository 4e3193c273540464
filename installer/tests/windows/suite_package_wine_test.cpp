// The suite's own installer (scripts/make-installer.py over both builds'
// deliverables) run silently through the installer's own behaviour and
// system, into a folder with a blank, Cyrillic letters and a percent sign:
// every deliverable comes out byte for byte, the 64-bit extensions are
// registered by regsvr32, the core's path is imported, and testhash.cmd,
// run by cmd.exe, checks every program and library with the shipped
// Valtrum.exe, failing on a changed byte. Wine here has no 32-bit half,
// so the 32-bit libraries' registration is only recorded.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/registry_params.h"
#include "installer/setup_behaviour.h"
#include "installer/windows/windows_setup_system.h"
#include "platform/codepage.h"
#include "platform/launcher.h"
#include "testing/fake_dialog_view.h"
#include "testing/windows_run.h"

namespace {

namespace fs = std::filesystem;

const wchar_t parent[] = L"C:\\zarn_suite_package";
const wchar_t machine_key[] = L"SOFTWARE\\Korvane\\Quillmark50";
const wchar_t user_key[] = L"SOFTWARE\\Korvane\\Quillmark60";

std::wstring install_folder() { return std::wstring(parent) + L"\\Кварц 100% тест"; }

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool thirty_two_bit(const fs::path& library) {
  const std::string bytes = bytes_of(library);
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return false;
  const std::uint32_t pe = static_cast<unsigned char>(bytes[0x3C]) | static_cast<unsigned char>(bytes[0x3D]) << 8;
  return bytes.size() > pe + 6 && bytes.compare(pe, 4, std::string("PE\0\0", 4)) == 0 &&
         static_cast<unsigned char>(bytes[pe + 4]) == 0x4C && static_cast<unsigned char>(bytes[pe + 5]) == 0x01;
}

// The real system, but for what Wine without its 32-bit half cannot do
// and what must not happen to the test's prefix: the shell restarted or
// the machine rebooted.
class SuiteSystem : public installer::WindowsSetupSystem {
 public:
  using WindowsSetupSystem::WindowsSetupSystem;
  int register_server(const std::wstring& library) override {
    if (!thirty_two_bit(library)) return WindowsSetupSystem::register_server(library);
    recorded_32bit.push_back(fs::path(library).filename().string());
    return 0;
  }
  void restart_shell() override { shell_restarted = true; }
  void reboot() override { rebooted = true; }

  std::vector<std::string> recorded_32bit;
  bool shell_restarted = false;
  bool rebooted = false;
};

// As a user starts it from Explorer: cmd.exe in a console of its own, which
// reads the batch file in the console's (OEM) code page.
std::uint32_t run_testhash() {
  const std::wstring cmd = platform::system_program(L"cmd.exe");
  const std::wstring line = L"cmd.exe /c start \"\" /wait /min \"" + cmd + L"\" /c \"" + install_folder() +
                            L"\\testhash.cmd\"";
  return testing_support::run_windows_command_line(cmd, line, std::string(), 120000).code;
}

// The path of the in-process server registered with a file of that name,
// under whichever class it is.
std::string registered_server(const wchar_t* file_name) {
  HKEY classes = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return "";
  std::string found;
  wchar_t name[128];
  for (DWORD i = 0;; ++i) {
    DWORD length = 128;
    if (RegEnumKeyExW(classes, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof path;
    const std::wstring server = std::wstring(name) + L"\\InprocServer32";
    if (RegGetValueW(classes, server.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, path,
                     &size) != ERROR_SUCCESS)
      continue;
    // A server may name itself by its short (8.3) path.
    wchar_t long_path[MAX_PATH] = {};
    const DWORD long_length = GetLongPathNameW(path, long_path, MAX_PATH);
    const std::wstring text = long_length > 0 && long_length < MAX_PATH ? long_path : path;
    if (text.size() >= wcslen(file_name) &&
        _wcsicmp(text.c_str() + text.size() - wcslen(file_name), file_name) == 0) {
      found = platform::from_wide(text, platform::CodePage::utf8);
      break;
    }
  }
  RegCloseKey(classes);
  return found;
}

std::string installed_library() {
  common::ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  std::string text;
  common::ReeReadParam(machine, user, "dll_path", &text, nullptr);
  common::ReeClose(&machine, &user);
  return text;
}

void forget_installation() {
  std::error_code ignored;
  fs::remove_all(parent, ignored);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, machine_key, KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_CURRENT_USER, user_key, KEY_WOW64_32KEY, 0);
}

void unregister(const wchar_t* server) {
  testing_support::run_windows_program(platform::system_program(L"regsvr32.exe"), {L"/u", L"/s", install_folder() + L"\\" + server});
}

TEST(SuitePackage, InstallsEveryDeliverableAndTesthashChecksThem) {
  forget_installation();
  const fs::path stage = ZARN_SUITE_STAGE;
  SuiteSystem system(platform::to_wide(ZARN_SUITE_INSTALLER, platform::CodePage::utf8));
  installer::SetupBehaviour behaviour(system, L"C:\\Program Files\\Quillmark",
                                      L"/silent /d=\"" + install_folder() + L"\"");
  testing_support::FakeDialogView view;
  view.run(behaviour);
  EXPECT_TRUE(view.boxes.empty());
  ASSERT_EQ(behaviour.exit_code(), 0);
  EXPECT_FALSE(system.shell_restarted);
  EXPECT_FALSE(system.rebooted);
  EXPECT_EQ(system.recorded_32bit, (std::vector<std::string>{"Lumeron.dll", "Caskel.dll"}));

  // Every program and library with its ".hsh", as the builds made them.
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(stage)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".dll") != 0 && name.compare(name.size() - 4, 4, ".exe") != 0 &&
                            name.compare(name.size() - 4, 4, ".hsh") != 0))
      continue;
    EXPECT_EQ(bytes_of(fs::path(install_folder()) / name), bytes_of(entry.path())) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 32);
  EXPECT_EQ(bytes_of(fs::path(install_folder()) / "shablon.rtf"), bytes_of(stage / "shablon.rtf"));

  const std::string folder_utf8 = platform::from_wide(install_folder(), platform::CodePage::utf8);
  EXPECT_EQ(installed_library(), folder_utf8 + "\\zarn_adm.dll");
  EXPECT_EQ(registered_server(L"\\Caskel64.dll"), folder_utf8 + "\\Caskel64.dll");
  EXPECT_EQ(registered_server(L"\\Lumeron64.dll"), folder_utf8 + "\\Lumeron64.dll");

  // The checker's boxes go to a log (a mismatch would otherwise wait for
  // a click); cmd.exe and Valtrum.exe inherit the setting.
  const fs::path boxes = fs::path(parent) / L"boxes.txt";
  SetEnvironmentVariableW(L"ZARN_MESSAGE_BOX_LOG", boxes.c_str());
  EXPECT_EQ(run_testhash(), 0u);
  EXPECT_EQ(bytes_of(boxes), "");
  // One changed byte in a program: the check fails, naming it.
  const fs::path program = fs::path(install_folder()) / "Tollend.exe";
  std::string changed = bytes_of(program);
  changed[changed.size() / 2] ^= 0x01;
  { std::ofstream(program, std::ios::binary | std::ios::trunc) << changed; }
  EXPECT_EQ(run_testhash(), 1u);
  SetEnvironmentVariableW(L"ZARN_MESSAGE_BOX_LOG", nullptr);
  EXPECT_NE(bytes_of(boxes).find("Файл искажен!\\nИмя файла: Tollend.exe"), std::string::npos) << bytes_of(boxes);

  unregister(L"Caskel64.dll");
  unregister(L"Lumeron64.dll");
  forget_installation();
}

}  // namespace
