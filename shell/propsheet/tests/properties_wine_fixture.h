// Lumeron64.dll's Wine tests share this: the registry read back, regsvr32
// and rundll32 started with exact command lines, the shell's own data
// object over a test folder with a signed and a plain file, the settings.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../../../tools/console/tests/console_keyset.h"
#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"
#include "testing/shell_data_object.h"
#include "testing/test_folder.h"
#include "testing/windows_run.h"

namespace lumeron_test {

namespace fs = std::filesystem;

// The same identifier as in clsid_text: this form goes to CoCreateInstance, the text form names
// the registry key, so both must change together.
inline const CLSID properties_clsid = {0x383E87E3, 0x8751, 0x4F2F, {0xBC, 0x7D, 0x74, 0xA2, 0xE2, 0xC9, 0xCB, 0x56}};
inline const wchar_t clsid_text[] = L"{383E87E3-8751-4F2F-BC7D-74A2E2C9CB56}";
inline const wchar_t handler_key[] = L"*\\shellex\\PropertySheetHandlers\\Caskel.Properties";

// The file name is appended with no separator, so program_directory() has to end in one;
// system_program below adds its own.
inline std::wstring dll_path() { return platform::program_directory() + L"Lumeron64.dll"; }
inline std::wstring class_key() { return std::wstring(L"CLSID\\") + clsid_text; }

inline std::wstring system_program(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

// "(none)" stands for a value that is absent, is not a string or does not fit the buffer, so a
// test can tell these from a value that is present but empty. The size passed is in bytes, not
// characters.
inline std::wstring read_text(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t data[2048] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return L"(none)";
  return data;
}

// A missing key and a key without subkeys both give an empty list.
inline std::vector<std::wstring> subkeys(HKEY root, const std::wstring& key) {
  std::vector<std::wstring> names;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExW overwrites the length with that of the name it found, so it is set back to the
    // full buffer before each call.
    DWORD length = 256;
    if (RegEnumKeyExW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  RegCloseKey(opened);
  return names;
}

// The switches come first and the DLL last: {"/s", "/u"} becomes regsvr32 /s /u <dll>. The result
// is the program's exit code, 0 for success.
inline std::uint32_t regsvr32(const std::vector<std::wstring>& switches) {
  std::vector<std::wstring> arguments = switches;
  arguments.push_back(dll_path());
  return testing_support::run_windows_program(system_program(L"regsvr32.exe"), arguments).code;
}

// rundll32 takes the DLL's name up to a comma or blank, so a long path with blanks would be cut.
// The file must exist: otherwise the buffer stays empty.
inline std::wstring short_path(const std::wstring& path) {
  wchar_t shorter[MAX_PATH * 4] = {};
  GetShortPathNameW(path.c_str(), shorter, MAX_PATH * 4);
  return shorter;
}

// The shell's add-page callbacks: one that takes the page, one that refuses.
inline std::vector<HPROPSHEETPAGE> taken;
// Counts the pages of both callbacks, while taken grows in take_page alone; after a refusal the
// count is one ahead of the list.
inline int offered = 0;
inline BOOL CALLBACK take_page(HPROPSHEETPAGE page, LPARAM) {
  ++offered;
  taken.push_back(page);
  return TRUE;
}
// FALSE tells the extension that the page was not added; the handle is not kept here, so the page
// stays the extension's to destroy.
inline BOOL CALLBACK refuse_page(HPROPSHEETPAGE, LPARAM) {
  ++offered;
  return FALSE;
}

class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // Registration comes before any CoCreateInstance, which finds the DLL through the registry. If
    // it fails, SetUp ends here and the test body is not run, but TearDown still is.
    ASSERT_EQ(regsvr32({L"/s"}), 0u);
    environment_.set("ZARN_MESSAGE_BOX_LOG", (folder_ / "boxes.txt").wstring());
    const console_test::KeySet& keys = console_test::key_set();
    fs::copy_file(keys.folder / "users.dat", folder_ / "users.dat");
    std::ofstream(folder_ / "plain.txt") << "plain";
    std::ofstream(folder_ / "signed.txt") << "signed";
    // The stream that wrote the file was a temporary, closed at the end of its statement, so the
    // signature is made over the complete contents.
    ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, (folder_ / "signed.txt").wstring().c_str()), 0);
    values_ = {{"operator", "Оператор"}, {"sys_key", utf8(folder_ / "users.dat")}, {"sys_key2", "b"},
               {"sys_key3", "c"}, {"sys_key4", "d"}, {"sys_key5", "e"}, {"check_signdat", "0"},
               {"all_sign", "0"}, {"numof_sign", "1"}, {"log_use", "1"}, {"log_file", utf8(folder_ / "log.txt")},
               {"publman", utf8(keys.folder / "admin.dat")},
               {"dll_path", platform::from_wide(platform::program_directory() + L"zarn_viz64.dll",
                                                platform::CodePage::utf8)}};
    // A test that changes values_ afterwards calls apply() again, since the map alone does not
    // reach the registry.
    apply();
    offered = 0;
    taken.clear();
  }
  void TearDown() override {
    regsvr32({L"/s", L"/u"});
    CoUninitialize();
  }
  static std::string utf8(const fs::path& path) { return platform::from_wide(path.wstring(), platform::CodePage::utf8); }
  void apply() {
    // Clearing first lets a test take a setting away: a name erased from values_ is then gone from
    // the registry too.
    registry_.clear();
    for (const auto& [name, value] : values_) {
      // Digits alone make a number: "1" is stored as the number 1, "b" as text. An empty value is
      // text as well, and the check keeps it from std::stoul, which would throw.
      const bool number = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      registry_.user(common::ReeParamName(name.c_str(), 1),
                     number ? testing_support::number_value(static_cast<std::uint32_t>(std::stoul(value)))
                            : testing_support::text_value(value));
    }
  }

  // The caller releases the object, as initialize does.
  IDataObject* shell_data(const std::vector<std::string>& names) {
    return testing_support::shell_data_object(folder_, names);
  }

  // Initialize's answer over the files, and the object's page extension.
  HRESULT initialize(const std::vector<std::string>& names, IShellPropSheetExt** out) {
    *out = nullptr;
    IShellExtInit* init = nullptr;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; the
    // null check below ends the call instead.
    EXPECT_EQ(CoCreateInstance(properties_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                               reinterpret_cast<void**>(&init)),
              S_OK);
    if (init == nullptr) return E_UNEXPECTED;
    IDataObject* data = shell_data(names);
    const HRESULT result = init->Initialize(nullptr, data, nullptr);
    data->Release();
    // Asked for before init is released, so that the reference in *out keeps the object alive. It
    // is asked for even when Initialize fails, and the caller releases it.
    init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(out));
    init->Release();
    return result;
  }

  // GetModuleHandleW adds no reference, so asking does not itself keep the DLL loaded.
  // E_UNEXPECTED means that it is not in the process at all.
  HRESULT can_unload() {
    HMODULE module = GetModuleHandleW(L"Lumeron64.dll");
    if (module == nullptr) return E_UNEXPECTED;
    auto call = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return call();
  }

  // With no file there is nothing to read and the result is "", which is how a test sees that no
  // box was logged.
  std::string boxes() const {
    std::ifstream in(folder_ / "boxes.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string log() const {
    std::ifstream in(folder_ / "log.txt", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The log's bytes are cp1251; as UTF-8 they can be compared with the literals in the tests.
    return platform::from_wide(platform::to_wide(bytes, platform::CodePage::cp1251), platform::CodePage::utf8);
  }

  // rundll32 with the DLL's entry and the rest of the line exactly as given.
  testing_support::WindowsRun rundll32(const std::wstring& entry, const std::wstring& rest) {
    // The line is joined by hand so that no quoting is added to it: entry "Run" and rest "a b" end
    // it with ",Run a b".
    return testing_support::run_windows_command_line(
        system_program(L"rundll32.exe"), L"rundll32.exe " + short_path(dll_path()) + L"," + entry + L" " + rest);
  }

  // Declared before registry_, which is built from its path; members are destroyed in reverse, so
  // the folder outlives the registry settings.
  testing_support::TestFolder folder_{"lumeron"};
  testing_support::EnvironmentScope environment_;
  testing_support::SettingsRegistry registry_{folder_.path()};
  std::map<std::string, std::string> values_;
};

}  // namespace lumeron_test
