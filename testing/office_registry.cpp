#include "testing/office_registry.h"

#include <gtest/gtest.h>

#include "testing/settings_registry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {
namespace {

const wchar_t office_key[] = L"SOFTWARE\\Microsoft\\Office";

}  // namespace

OfficeRegistry::OfficeRegistry(const std::filesystem::path& folder) {
  use_private_hives(environment_, folder);
  clear();
}

OfficeRegistry::~OfficeRegistry() { clear(); }

void OfficeRegistry::put(platform::RegistryRoot root, const std::wstring& key, const std::wstring& name,
                         const platform::RegistryValue& value, platform::RegistryView view) {
  ASSERT_TRUE(platform::registry_write(root, std::wstring(office_key) + L"\\" + key, name, value, view));
}

void OfficeRegistry::clear() {
#ifdef _WIN32
  RegDeleteTreeW(HKEY_CURRENT_USER, office_key);
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY parent = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft", 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
      continue;
    RegDeleteTreeW(parent, L"Office");
    RegCloseKey(parent);
  }
#else
  remove_private_hives();
#endif
}

platform::RegistryValue wide_text_value(const std::wstring& text, std::uint32_t type) {
  platform::RegistryValue value;
  value.type = type;
  for (const wchar_t c : text + L'\0') {
    value.data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    value.data.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
  }
  return value;
}

}  // namespace testing_support
