/*
 * Derives the library folder and the two companion library paths from the one configured core
 * path.
 */
#include "apps/settings/tollend_state.h"

#include "common/dialog_paths.h"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace settings {

// Keeping the separator lets callers append a file name directly: "C:\Quillmark\zarn_adm.dll"
// gives "C:\Quillmark\".
std::string library_folder(const std::string& dll_path) {
  const std::size_t cut = operations::last_separator(dll_path);
  return cut == std::string::npos ? std::string() : dll_path.substr(0, cut + 1);
}

// Sets all three paths together so that they always name one folder.
void keep_library_paths(TollendState& state, const std::string& dll_path) {
  state.dll_path = dll_path;
  const std::wstring path = platform::to_wide(dll_path, platform::CodePage::utf8);
  const auto beside = [&](const wchar_t* base) {
    return platform::from_wide(common::LibraryBesidePath(path, base, L"64.dll"), platform::CodePage::utf8);
  };
  state.derkel_path = beside(L"derkel");
  state.sigmora_path = beside(L"sigmora");
}

}  // namespace settings
