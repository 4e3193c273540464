/*
 * Gives a test its settings keys and writes values into them. Outside Windows, two environment
 * variables name the hive files, and each value is put by parsing the hive, setting the value and
 * writing the whole file back. On Windows the values go to the real registry through
 * registry_write. The same variables tell the clean-up which files to delete, so they must be set
 * before anything is cleared or written.
 */
#include "testing/settings_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/registry_hive.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {
namespace {

const wchar_t user_key[] = L"SOFTWARE\\Korvane\\Quillmark60";
const wchar_t machine_key[] = L"SOFTWARE\\Korvane\\Quillmark50";

// On 64-bit Windows the machine's SOFTWARE key differs between the 32-bit and 64-bit views, so
// Windows writes name the 32-bit one explicitly.
platform::RegistryView suite_view() {
#ifdef _WIN32
  return platform::RegistryView::registry32;
#else
  return platform::RegistryView::native;
#endif
}

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

#ifndef _WIN32
// Puts a value straight into a hive file: the registry's own writes sync
// each one to the disk, which many settings per test would make slow.
void put_in_hive(const char* variable, const std::wstring& key, const std::string& name,
                 const platform::RegistryValue& value) {
  const std::filesystem::path file = platform::environment(variable);
  platform::RegistryHive hive;
  std::ifstream in(file, std::ios::binary);
  // A file that is not there yet is no failure: the hive starts empty and the first value creates
  // the file. Later calls parse what is there, so earlier values are kept.
  if (in) {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed assertion returns from this function only, before the file is rewritten; the test
    // is marked failed but its caller goes on.
    ASSERT_TRUE(hive.parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  ASSERT_TRUE(hive.set(key, wide(name), value));
  const std::vector<std::uint8_t> out = hive.serialize();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}
#endif

}  // namespace

void use_private_hives(EnvironmentScope& environment, const std::filesystem::path& folder) {
#ifndef _WIN32
  environment.set("ZARN_REGISTRY_USER", (folder / "user.reg").wstring());
  environment.set("ZARN_REGISTRY_MACHINE", (folder / "machine.reg").wstring());
#else
  (void)environment;
  (void)folder;
#endif
}

void remove_private_hives() {
#ifndef _WIN32
  // The error_code overloads do not throw, which matters because the destructor comes through
  // here.
  std::error_code ignored;
  std::filesystem::remove(platform::environment("ZARN_REGISTRY_USER"), ignored);
  std::filesystem::remove(platform::environment("ZARN_REGISTRY_MACHINE"), ignored);
#endif
}

// Redirects first, clears second: the other way round, clear() would delete whatever files the
// variables named before.
SettingsRegistry::SettingsRegistry(const std::filesystem::path& folder) {
  use_private_hives(environment_, folder);
  clear();
}

// The body runs before environment_ is destroyed, so the variables still name the private hives
// when they are deleted.
SettingsRegistry::~SettingsRegistry() { clear(); }

void SettingsRegistry::clear() {
#ifdef _WIN32
  RegDeleteTreeW(HKEY_CURRENT_USER, user_key);
  // machine_in_view() can write to either view, so both are emptied. RegDeleteTreeW takes no view
  // flag; it follows the view its parent key was opened with. A parent that cannot be opened is
  // passed over.
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY parent = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane", 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
      continue;
    RegDeleteTreeW(parent, L"Quillmark50");
    RegCloseKey(parent);
  }
#else
  remove_private_hives();
#endif
}

void SettingsRegistry::user(const std::string& name, const platform::RegistryValue& value) {
#ifndef _WIN32
  // The hive's key paths begin with the root's name, while registry_write takes the root as a
  // separate argument.
  put_in_hive("ZARN_REGISTRY_USER", std::wstring(L"HKEY_CURRENT_USER\\") + user_key, name, value);
  return;
#endif
  ASSERT_TRUE(platform::registry_write(platform::RegistryRoot::current_user, user_key, wide(name), value, suite_view()));
}

void SettingsRegistry::machine(const std::string& name, const platform::RegistryValue& value) {
  machine_in_view(name, value, suite_view());
}

void SettingsRegistry::machine_in_view(const std::string& name, const platform::RegistryValue& value,
                                       platform::RegistryView view) {
#ifndef _WIN32
  (void)view;
  // The hive has no views: values written for different views land under the same key.
  put_in_hive("ZARN_REGISTRY_MACHINE", std::wstring(L"HKEY_LOCAL_MACHINE\\") + machine_key, name, value);
  return;
#endif
  ASSERT_TRUE(platform::registry_write(platform::RegistryRoot::local_machine, machine_key, wide(name), value, view));
}

platform::RegistryValue text_value(const std::string& utf8) {
  return platform::RegistryValue{platform::registry_sz, platform::registry_utf16_bytes(wide(utf8))};
}

// A DWORD is stored lowest byte first: 0x01020304 becomes 04 03 02 01.
platform::RegistryValue number_value(std::uint32_t n) {
  return platform::RegistryValue{
      platform::registry_dword,
      {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}};
}

}  // namespace testing_support
