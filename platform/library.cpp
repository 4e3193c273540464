#include "platform/library.h"

#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/ordinal_table.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace platform {

#ifdef _WIN32

LibraryHandle load_library(const std::wstring& name) {
  return reinterpret_cast<LibraryHandle>(LoadLibraryW(name.c_str()));
}

LibraryHandle load_library_no_current_folder(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return load_library(name);
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return reinterpret_cast<LibraryHandle>(module);
  // A system without the safe search flags: the program's folder, then the
  // system folder, each by full path.
  module = LoadLibraryW((program_directory() + name).c_str());
  if (module != nullptr) return reinterpret_cast<LibraryHandle>(module);
  wchar_t system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  return reinterpret_cast<LibraryHandle>(LoadLibraryW((std::wstring(system, length) + L"\\" + name).c_str()));
}

void* library_symbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void* library_symbol(LibraryHandle library, int ordinal) {
  if (library == nullptr || ordinal <= 0 || ordinal > 0xFFFF) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(ordinal)));
}

void free_library(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::wstring program_directory() {
  wchar_t buffer[4096];
  DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
  if (length == 0 || length >= 4096) return L"";
  std::wstring path(buffer, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring module_path(const void* address) {
  if (address == nullptr) return L"";
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return L"";
  wchar_t buffer[4096];
  DWORD length = GetModuleFileNameW(module, buffer, 4096);
  if (length == 0 || length >= 4096) return L"";
  return std::wstring(buffer, length);
}

#else

namespace {

// Splits "dir\\Name.DLL" into ("dir/", "Name"); a name without ".dll" is kept whole.
void split_windows_name(const std::string& name, std::string& folder, std::string& base) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  std::size_t slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0) base.resize(base.size() - 4);
}

// The file in `folder` whose name equals `wanted` ignoring case, or "".
std::string find_case_insensitive(const std::string& folder, const std::string& wanted) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
      found = folder + entry->d_name;
      if (wanted == entry->d_name) break;  // an exact match wins
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

LibraryHandle load_library(const std::wstring& name) {
  std::string folder, base;
  split_windows_name(native_path(name), folder, base);
  if (base.empty()) return nullptr;
  std::string file = base.rfind(".so") == base.size() - 3 && base.size() > 3 ? base : "lib" + base + ".so";
  std::string path;
  if (!folder.empty()) {
    path = find_case_insensitive(folder, file);
  } else {
    path = find_case_insensitive(from_wide(program_directory(), CodePage::utf8), file);
    if (path.empty()) path = file;  // the system's search path
  }
  if (path.empty()) return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// A bare name never reaches the current folder here: load_library tries the
// program's folder and then dlopen's own search, which does not look there.
LibraryHandle load_library_no_current_folder(const std::wstring& name) { return load_library(name); }

void* library_symbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void* library_symbol(LibraryHandle library, int ordinal) {
  if (library == nullptr || ordinal <= 0) return nullptr;
  auto* table = static_cast<const zarn_ordinal_entry*>(dlsym(library, "zarn_ordinal_table"));
  if (table == nullptr) return nullptr;
  for (; table->ordinal != 0; ++table)
    if (table->ordinal == ordinal) return dlsym(library, table->name);
  return nullptr;
}

void free_library(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

std::wstring program_directory() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return L"";
  std::string path(buffer, static_cast<std::size_t>(length));
  return to_wide(path.substr(0, path.find_last_of('/') + 1), CodePage::utf8);
}

std::wstring module_path(const void* address) {
  if (address == nullptr) return L"";
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return L"";
  std::string name = info.dli_fname;
  // The program itself may be named as it was started, or not at all.
  if (name.find('/') == std::string::npos) {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return L"";
    name.assign(buffer, static_cast<std::size_t>(length));
  } else if (char* full = realpath(name.c_str(), nullptr)) {
    name = full;
    std::free(full);
  }
  return to_wide(name, CodePage::utf8);
}

#endif

}  // namespace platform
