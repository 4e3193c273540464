#include "platform/drives.h"

#include "platform/codepage.h"
#include "platform/file_system.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

wchar_t upper_letter(wchar_t letter) {
  if (letter >= L'a' && letter <= L'z') return static_cast<wchar_t>(letter - L'a' + L'A');
  return letter;
}

#ifndef _WIN32
constexpr wchar_t removable_prefix[] = L"removable:";

// The setting of a letter: its folder and whether it is removable.
bool drive_setting(wchar_t letter, std::wstring& folder, bool& removable) {
  const char name[] = {'Z', 'A', 'R', 'N', '_', 'D', 'R', 'I', 'V', 'E', '_', static_cast<char>(letter), 0};
  folder = environment(name);
  removable = folder.compare(0, sizeof removable_prefix / sizeof(wchar_t) - 1, removable_prefix) == 0;
  if (removable) folder.erase(0, sizeof removable_prefix / sizeof(wchar_t) - 1);
  return !folder.empty();
}
#endif

}  // namespace

DriveType drive_type(wchar_t letter) {
  letter = upper_letter(letter);
  if (letter < L'A' || letter > L'Z') return DriveType::none;
#ifdef _WIN32
  const wchar_t root[] = {letter, L':', L'\\', 0};
  switch (GetDriveTypeW(root)) {
    case DRIVE_NO_ROOT_DIR:
    case DRIVE_UNKNOWN:
      return DriveType::none;
    case DRIVE_REMOVABLE:
      return DriveType::removable;
    default:
      return DriveType::fixed;
  }
#else
  std::wstring folder;
  bool removable = false;
  if (!drive_setting(letter, folder, removable)) return DriveType::none;
  return removable ? DriveType::removable : DriveType::fixed;
#endif
}

#ifndef _WIN32
std::string native_path(const std::wstring& path) {
  std::wstring mapped = path;
  if (path.size() >= 2 && path[1] == L':') {
    const wchar_t letter = upper_letter(path[0]);
    std::wstring folder;
    bool removable = false;
    if (letter >= L'A' && letter <= L'Z' && drive_setting(letter, folder, removable)) {
      std::wstring rest = path.substr(2);
      if (!rest.empty() && rest[0] != L'\\' && rest[0] != L'/') rest.insert(0, 1, L'/');
      while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\') && folder.size() > 1)
        folder.pop_back();
      mapped = folder + rest;
    }
  }
  std::string out = from_wide(mapped, CodePage::utf8);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}
#endif

}  // namespace platform
