// Self-registration of an extension: its registry entries in order, each
// key created or opened for writing (a key that cannot be made ends the
// registration with SELFREG_E_CLASS), each REG_SZ value set with its end
// (a value that cannot be set is passed over); and the deletions that undo
// them (the first key that cannot be deleted ends with SELFREG_E_CLASS;
// the values after it are removed, their failures ignored).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace shellcom {

struct RegistryEntry {
  HKEY root;
  std::wstring key;
  std::wstring value_name;  // empty: the key's default value
  std::wstring data;
};

struct RegistryValueName {
  HKEY root;
  std::wstring key;
  std::wstring value_name;
};

HRESULT register_entries(const std::vector<RegistryEntry>& entries);
// `keys` deleted in order (each without subkeys left), then `values`.
HRESULT unregister_entries(const std::vector<std::pair<HKEY, std::wstring>>& keys,
                           const std::vector<RegistryValueName>& values);

// Deletes `key` under `root` with every subkey, each before its parent:
// true when it is gone (or was never there).
bool delete_key_tree(HKEY root, const std::wstring& key);

// The class identifier's text ("{...}") as StringFromGUID2 writes it.
std::wstring clsid_text(REFCLSID clsid);

// Full path of the module that holds this code (the extension's DLL).
std::wstring this_module_path();

}  // namespace shellcom
