#include "shell/com/registration.h"

#include <objbase.h>
#include <olectl.h>

namespace shellcom {

HRESULT register_entries(const std::vector<RegistryEntry>& entries) {
  for (const RegistryEntry& entry : entries) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(entry.root, entry.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return SELFREG_E_CLASS;
    RegSetValueExW(key, entry.value_name.empty() ? nullptr : entry.value_name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(entry.data.c_str()),
                   static_cast<DWORD>((entry.data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  return S_OK;
}

HRESULT unregister_entries(const std::vector<std::pair<HKEY, std::wstring>>& keys,
                           const std::vector<RegistryValueName>& values) {
  for (const auto& [root, name] : keys)
    if (RegDeleteKeyW(root, name.c_str()) != ERROR_SUCCESS) return SELFREG_E_CLASS;
  for (const RegistryValueName& value : values) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(value.root, value.key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) continue;
    RegDeleteValueW(key, value.value_name.c_str());
    RegCloseKey(key);
  }
  return S_OK;
}

bool delete_key_tree(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  const LONG found = RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
  if (found == ERROR_FILE_NOT_FOUND) return true;
  if (found != ERROR_SUCCESS) return false;
  wchar_t name[256];
  for (;;) {
    DWORD length = 256;
    if (RegEnumKeyExW(opened, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!delete_key_tree(opened, name)) {
      RegCloseKey(opened);
      return false;
    }
  }
  RegCloseKey(opened);
  return RegDeleteKeyW(root, key.c_str()) == ERROR_SUCCESS;
}

std::wstring clsid_text(REFCLSID clsid) {
  wchar_t text[64] = {};
  StringFromGUID2(clsid, text, 64);
  return text;
}

std::wstring this_module_path() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&this_module_path), &module);
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

}  // namespace shellcom
