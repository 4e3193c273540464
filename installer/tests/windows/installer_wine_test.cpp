// The installer as it runs on Windows: Ostrel.exe with a test archive
// appended, started silently with an exact command line; the files it
// extracts, the servers regsvr32 registered, the machine settings it
// imported (read back by the suite's parameter module) and the user's
// settings it deletes or keeps.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/registry_params.h"
#include "platform/codepage.h"
#include "testing/windows_run.h"

namespace {

namespace fs = std::filesystem;

const wchar_t folder[] = L"C:\\zarn_installer_test\\Quillmark";
const wchar_t user_key[] = L"SOFTWARE\\Korvane\\Quillmark60";
const wchar_t machine_key[] = L"SOFTWARE\\Korvane\\Quillmark50";
const wchar_t servers_key[] = L"Software\\Korvane\\InstallerTest";

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void set_user_marker() {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, user_key, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExW(key, L"marker", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
}

bool user_marker_present() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, user_key, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  const bool present = RegQueryValueExW(key, L"marker", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return present;
}

bool server_registered(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  return RegGetValueW(HKEY_CURRENT_USER, servers_key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
         ERROR_SUCCESS;
}

std::string installed_library() {
  common::ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  std::string text;
  common::ReeReadParam(machine, user, "dll_path", &text, nullptr);
  common::ReeClose(&machine, &user);
  return text;
}

std::wstring regsvr32_path() {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system, length) + L"\\regsvr32.exe";
}

std::uint32_t install_with(const wchar_t* installer) {
  return testing_support::run_windows_program(installer, {L"/silent", std::wstring(L"/d=") + folder}, 180000).code;
}

std::uint32_t install() { return install_with(L"Ostrel_test.exe"); }

class InstallerOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    fs::remove_all(fs::path(folder).parent_path(), ignored);
    wchar_t programs[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs) == S_OK)
      fs::remove_all(fs::path(programs) / L"Quillmark 5.7.5", ignored);
    RegDeleteTreeW(HKEY_CURRENT_USER, servers_key);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, machine_key, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_CURRENT_USER, user_key, KEY_WOW64_32KEY, 0);
  }
};

TEST_F(InstallerOnWindows, SilentFreshInstallThenUpdateInPlace) {
  set_user_marker();
  ASSERT_EQ(install(), 0u);

  // Every file that is not a template comes out as it went in.
  const fs::path stage = ZARN_TEST_DATA_DIR;
  for (const char* name : {"Lumeron.dll", "Caskel.dll", "Lumeron64.dll", "Caskel64.dll", "shablon.rtf",
                           "dontload.reg"}) {
    EXPECT_EQ(bytes_of(fs::path(folder) / name), bytes_of(stage / name)) << name;
  }
  const fs::path cyrillic = fs::path(L"cert") / L"ключи" / L"открытый.key";
  EXPECT_EQ(bytes_of(fs::path(folder) / cyrillic), bytes_of(stage / cyrillic));
  for (const char* gone : {"registry.key", "registr2.key", "install.reg", "DdeCmd.txt"}) {
    EXPECT_FALSE(fs::exists(fs::path(folder) / gone)) << gone;
  }
  EXPECT_NE(bytes_of(fs::path(folder) / "testhash.cmd").find("cd \"C:\\zarn_installer_test\\Quillmark\"\r\n"),
            std::string::npos);
  for (const wchar_t* name : {L"Lumeron.dll", L"Caskel.dll", L"Lumeron64.dll", L"Caskel64.dll"}) {
    EXPECT_TRUE(server_registered(name));
  }
  EXPECT_EQ(installed_library(), "C:\\zarn_installer_test\\Quillmark\\zarn_adm.dll");
  EXPECT_FALSE(user_marker_present());  // a fresh installation deletes the user's settings

  // The Start-menu group, made by Wine's Program Manager server.
  wchar_t programs[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs), S_OK);
  const fs::path group = fs::path(programs) / L"Quillmark 5.7.5";
  EXPECT_TRUE(fs::is_directory(group));
  EXPECT_TRUE(fs::exists(group / L"Ferrow.lnk"));
  EXPECT_TRUE(fs::exists(group / L"Tollend.lnk"));

  // Again, silently: the previous installation is updated in place and the
  // user's settings stay.
  set_user_marker();
  ASSERT_EQ(install(), 0u);
  EXPECT_TRUE(user_marker_present());
}

// Every way regsvr32 fails (its exit code measured on the extracted file)
// ends the installation with a non-zero exit code, before any registry
// file is imported.
struct FailedRegistration {
  const char* what;
  const wchar_t* installer;
  const wchar_t* variable;  // set while the installer runs, or null
  std::uint32_t regsvr32_exit;
};

TEST_F(InstallerOnWindows, FailedRegistrationIsAFailedInstallation) {
  const FailedRegistration cases[] = {
      {"the library cannot be loaded", L"Ostrel_test.exe", L"ZARN_TEST_SERVER_UNLOADABLE", 3},
      {"no DllRegisterServer", L"Ostrel_test_plain.exe", nullptr, 4},
      {"DllRegisterServer fails", L"Ostrel_test.exe", L"ZARN_TEST_SERVER_FAILS", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.variable) SetEnvironmentVariableW(c.variable, L"1");
    const std::uint32_t code = install_with(c.installer);
    const std::wstring server = std::wstring(folder) + L"\\Lumeron.dll";
    const std::uint32_t regsvr32 = testing_support::run_windows_program(regsvr32_path(), {L"/s", server}).code;
    if (c.variable) SetEnvironmentVariableW(c.variable, nullptr);
    EXPECT_EQ(regsvr32, c.regsvr32_exit);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(installed_library(), "");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "registry.key"));  // the filled templates stay
  }
}

// The same failure in a user's run: Install pressed in the dialog, the
// rights message shown, the program's exit code 1.
HWND wait_for_window(const wchar_t* caption) {
  for (int i = 0; i < 600; ++i) {
    if (HWND window = FindWindowW(nullptr, caption)) return window;
    Sleep(100);
  }
  return nullptr;
}

TEST_F(InstallerOnWindows, FailedRegistrationShowsTheRightsMessage) {
  std::uint32_t code = 0;
  std::thread run([&] {
    code = testing_support::run_windows_program(L"Ostrel_test_plain.exe", {std::wstring(L"/d=") + folder}, 180000)
               .code;
  });
  HWND dialog = wait_for_window(L"Установка Quillmark 5.7.5 (64-бит)");
  if (dialog) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  HWND box = wait_for_window(L"Ошибка установки Quillmark 5.7.5");
  wchar_t text[512] = {};
  if (box) {
    GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message box's text
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  run.join();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(platform::from_wide(text, platform::CodePage::utf8),
            "Внимание! Quillmark 5.7.5 не установлен!\n\nДля установки требуются права администратора");
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(installed_library(), "");
}

}  // namespace
