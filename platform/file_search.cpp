#include "platform/file_search.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/registry_hive.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>

#include "platform/drives.h"
#endif

namespace platform {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Case-folded name, ties broken by the names as they are.
bool name_before(const std::wstring& a, const std::wstring& b) {
  const std::wstring fa = registry_fold(a);
  const std::wstring fb = registry_fold(b);
  return fa != fb ? fa < fb : a < b;
}

}  // namespace

bool mask_matches(const std::wstring& pattern_in, const std::wstring& name_in) {
  const std::wstring pattern = registry_fold(pattern_in == L"*.*" ? std::wstring(L"*") : pattern_in);
  const std::wstring name = registry_fold(name_in);
  // Greedy match with one back-track point: the last '*' seen.
  std::size_t p = 0, n = 0, star = std::wstring::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

std::wstring mask_folder(const std::wstring& mask) {
  std::size_t end = 0;
  if (mask.size() >= 2 && mask[1] == L':') end = 2;
  for (std::size_t i = end; i < mask.size(); ++i)
    if (is_separator(mask[i])) end = i + 1;
  return mask.substr(0, end);
}

namespace {

enum class EntryKind { file, folder };

// The names in `folder` (empty, or ending in a separator or ':') that match
// `pattern` and are of the wanted kind, "." and ".." left out, sorted. A
// file is an ordinary file, also through a link; a folder is never a link,
// so a recursive walk cannot loop.
std::vector<std::wstring> folder_entries(const std::wstring& folder, const std::wstring& pattern, EntryKind wanted) {
  std::vector<std::wstring> names;
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    const DWORD attributes = found.dwFileAttributes;
    const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool is_file = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    if (name == L"." || name == L"..") continue;
    if (wanted == EntryKind::folder ? is_folder : is_file) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
#else
  std::string native_folder = folder.empty() ? std::string(".") : native_path(folder);
  if (native_folder.empty()) native_folder = ".";
  DIR* dir = opendir(native_folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    const std::wstring wide_name = to_wide(entry_name, CodePage::utf8);
    if (!mask_matches(pattern, wide_name)) continue;
    struct stat info;
    const std::string full = native_folder + (native_folder.back() == '/' ? "" : "/") + entry_name;
    const bool kind_matches = wanted == EntryKind::folder ? lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
                                                          : stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (kind_matches) names.push_back(wide_name);
  }
  closedir(dir);
#endif
  std::sort(names.begin(), names.end(), name_before);
  return names;
}

}  // namespace

std::vector<std::wstring> matching_files(const std::wstring& mask) {
  const std::wstring folder = mask_folder(mask);
  const std::wstring pattern = mask.substr(folder.size());
  if (pattern.empty()) return {};
  return folder_entries(folder, pattern, EntryKind::file);
}

std::vector<std::wstring> subfolders(const std::wstring& folder) {
  std::wstring prefix = folder;
  if (!prefix.empty() && !is_separator(prefix.back()) && prefix.back() != L':') prefix += L'\\';
  return folder_entries(prefix, L"*", EntryKind::folder);
}

}  // namespace platform
