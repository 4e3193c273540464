/*
 * Builds paths for temporary files, key databases and libraries by joining strings, checking the
 * length limits where they apply. The functions that fill an output change it only on success.
 */
#include "common/dialog_paths.h"

#include "platform/file_system.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace common {
namespace {

constexpr bool build_is_64_bit = sizeof(void*) == 8;

bool ends_with_separator(const std::wstring& path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

std::wstring user_folder_name() {
#ifdef _WIN32
  std::wstring user = platform::environment("USERNAME");
  // Separators and colons would alter the path, so "a\b" becomes "a_b" and the name stays one
  // folder.
  for (wchar_t& c : user)
    if (c == L'\\' || c == L'/' || c == L':') c = L'_';
  return L"zarn-" + user;
#else
  return L"zarn-" + std::to_wstring(geteuid());
#endif
}

}  // namespace

// An empty path stays empty: a backslash alone would turn a relative path into one from the
// drive's root.
void AppendBackslash(std::wstring& path) {
  if (!path.empty() && !ends_with_separator(path)) path += L'\\';
}

bool MakePrivateTempPath(std::wstring& out, const std::wstring& name) {
  std::wstring folder = platform::environment("TMP");
  if (folder.empty()) folder = platform::environment("TEMP");
  AppendBackslash(folder);
  folder += user_folder_name();
  std::wstring path = folder + L"\\" + name;
  // The length is tested before the folder is made, so a path that is too long leaves nothing on
  // disk.
  if (path.size() >= temp_path_limit) return false;
  if (!platform::make_private_folder(folder)) return false;
  out = path;
  return true;
}

bool MakeGkUzPaths(const std::wstring& folder, GkUzPaths& out) {
  std::wstring base = folder;
  AppendBackslash(base);
  // The 6 is the length of "gk.db3" and of "uz.db3", and the full path must stay below the limit.
  if (base.size() + 6 >= key_path_limit) return false;
  out.gk = base + L"gk.db3";
  out.uz = base + L"uz.db3";
  return true;
}

// Replaces the last component: "C:\app\x.exe" with base "lib" gives "C:\app\lib.dll" in a 32-bit
// build, and suffix64 in place of ".dll" in a 64-bit one.
std::wstring LibraryBesidePath(const std::wstring& path, const std::wstring& base, const std::wstring& suffix64) {
  const std::size_t cut = path.find_last_of(L"\\/");
  std::wstring name = cut == std::wstring::npos ? base : path.substr(0, cut + 1) + base;
  return name + (build_is_64_bit ? suffix64 : std::wstring(L".dll"));
}

platform::LibraryHandle LoadLibraryBeside(const std::wstring& path, const std::wstring& base,
                                          const std::wstring& suffix64) {
  return platform::load_library(LibraryBesidePath(path, base, suffix64));
}

std::wstring CryptoCorePath(const std::wstring& path) {
  // The base name already differs by bitness here, so both builds take plain ".dll".
  return LibraryBesidePath(path, build_is_64_bit ? L"zarn_viz64" : L"zarn_adm", L".dll");
}

platform::LibraryHandle LoadCryptoCore(const std::wstring& path) {
  return platform::load_library(CryptoCorePath(path));
}

}  // namespace common
