/*
 * Searches the registry for Word's folder and returns the full path of its program, or an empty
 * string. A list of keys is built first, then each is tried across two roots and two registry
 * views until a usable value turns up. The program file itself is not looked for on disk.
 */
#include "common/find_winword.h"

#include <vector>

#include "platform/registry.h"
#include "platform/registry_hive.h"

namespace common {
namespace {

constexpr std::size_t value_limit = 530;

struct Place {
  std::wstring key;
  const wchar_t* value;
};

std::vector<Place> office_places() {
  std::vector<Place> places = {{L"SOFTWARE\\Microsoft\\Office\\8.0", L"BinDirPath"}};
  for (int version = 8; version <= 29; ++version)
    places.push_back(
        {L"SOFTWARE\\Microsoft\\Office\\" + std::to_wstring(version) + L".0\\Word\\InstallRoot", L"Path"});
  return places;
}

// The folder a value names, when it is a string of at most value_limit bytes.
bool folder_of(platform::RegistryRoot root, const Place& place, platform::RegistryView view, std::wstring& folder) {
  platform::RegistryValue value;
  if (!platform::registry_read(root, place.key, place.value, value, view)) return false;
  // Other types, such as expandable strings, are skipped, and the search goes on with the next
  // place.
  if (value.type != platform::registry_sz || value.data.size() > value_limit) return false;
  folder = platform::registry_utf16_text(value.data.data(), value.data.size());
  return !folder.empty();
}

}  // namespace

std::wstring FindWinWord() {
  const platform::RegistryView views[] = {platform::RegistryView::registry64, platform::RegistryView::registry32};
  // The place is the outermost loop, so a lower version found under the current user wins over a
  // higher one under the local machine.
  for (const Place& place : office_places())
    for (const platform::RegistryRoot root : {platform::RegistryRoot::local_machine, platform::RegistryRoot::current_user})
      for (const platform::RegistryView view : views) {
        std::wstring folder;
        if (!folder_of(root, place, view, folder)) continue;
        // Either slash counts as an ending, so "C:\Office" and "C:\Office\" both give
        // "C:\Office\WinWord.exe".
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
        return folder + L"WinWord.exe";
      }
  return std::wstring();
}

}  // namespace common
