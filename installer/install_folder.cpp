#include "installer/install_folder.h"

#include <cwctype>

namespace installer {

std::wstring default_install_folder(const std::wstring& program_files) {
  const std::size_t slash = program_files.find(L'\\');
  if (slash == std::wstring::npos) return L"C:\\Quillmark";
  return program_files.substr(0, slash + 1) + L"Quillmark";
}

std::optional<std::wstring> previous_install_folder(const std::wstring& dll_path) {
  const std::size_t slash = dll_path.rfind(L'\\');
  if (slash == std::wstring::npos) return std::nullopt;
  return dll_path.substr(0, slash);
}

InstallKind kind_over_previous(bool folder_option, const std::wstring& chosen, const std::wstring& previous) {
  if (!folder_option || chosen == previous) return InstallKind::update_in_place;
  return InstallKind::update_elsewhere;
}

std::wstring trim_install_folder(std::wstring folder) {
  if (!folder.empty() && folder.back() == L'"') folder.pop_back();
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

bool install_folder_acceptable(const std::wstring& folder) {
  const bool drive = folder.size() >= 2 && std::iswalpha(folder[0]) && folder[0] < 128 && folder[1] == L':' &&
                     (folder.size() == 2 || folder[2] == L'\\');
  const bool share = folder.size() > 2 && folder[0] == L'\\' && folder[1] == L'\\';
  if (!drive && !share) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const wchar_t c = folder[i];
    if (c < 32 || c == 127 || (c == L':' && i != 1)) return false;
    if (c == L'"' || c == L'<' || c == L'>' || c == L'|' || c == L'*' || c == L'?') return false;
  }
  return true;
}

}  // namespace installer
