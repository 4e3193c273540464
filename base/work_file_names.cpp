/*
 * Joins names as plain strings, with a backslash as the added separator on every platform and
 * numbers in unpadded decimal.
 */
#include "base/work_file_names.h"

std::wstring folder_with_separator(std::wstring folder) {
  // With a separator added to an empty folder, the relative name crp.12 would become \crp.12, at
  // the root of the drive.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

std::wstring work_file_name_at(const std::wstring& folder, const wchar_t* prefix, std::uint32_t number) {
  return folder_with_separator(folder) + (prefix != nullptr ? prefix : L"crqv") + L"." + std::to_wstring(number);
}

std::wstring name_beside(const std::wstring& path, const wchar_t* tag, std::uint32_t number) {
  return path + L"." + tag + std::to_wstring(number);
}
