#include "installer/command_line.h"

#include <cwctype>

namespace installer {
namespace {

bool starts_with_folded(const std::wstring& line, std::size_t at, const wchar_t* prefix) {
  for (std::size_t i = 0; prefix[i] != 0; ++i) {
    if (at + i >= line.size() || std::towlower(line[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The folder of "d=" from `at` on; `end` is where the walk goes on.
std::wstring folder_at(const std::wstring& line, std::size_t at, std::size_t& end) {
  if (at < line.size() && line[at] == L'"') {
    std::size_t close = line.find(L'"', at + 1);
    if (close == std::wstring::npos) close = line.size();
    end = close == line.size() ? close : close + 1;
    return line.substr(at + 1, close - at - 1);
  }
  std::size_t blank = line.find_first_of(L" \t", at);
  if (blank == std::wstring::npos) blank = line.size();
  end = blank;
  return line.substr(at, blank - at);
}

}  // namespace

SetupOptions parse_setup_options(const std::wstring& line) {
  SetupOptions options;
  std::size_t at = 0;
  while ((at = line.find(L'/', at)) != std::wstring::npos) {
    const std::size_t name = at + 1;
    if (starts_with_folded(line, name, L"d=")) {
      options.folder = folder_at(line, name + 2, at);
      options.folder_option = true;
    } else if (starts_with_folded(line, name, L"d")) {
      options.folder_option = true;
      at = name;
    } else if (starts_with_folded(line, name, L"silent")) {
      options.silent = true;
      at = name;
    } else if (starts_with_folded(line, name, L"reboot")) {
      at = name;
    } else {
      options.valid = false;
      return options;
    }
  }
  return options;
}

}  // namespace installer
