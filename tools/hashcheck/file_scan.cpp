/*
 * Builds the sorted file list that list mode hashes, and splits a path from its mask. scan_files
 * hands one vector down the recursive scan_folder, which appends the matches of a folder before it
 * enters the subfolders. The sort comes after the walk, because a stream hash depends on the order
 * of the files.
 */
#include "tools/hashcheck/file_scan.h"

#include <algorithm>

#include "platform/file_search.h"
#include "platform/file_system.h"
#include "tools/hashcheck/options.h"

namespace hashcheck {
namespace {

void scan_folder(const std::wstring& folder, const std::wstring& sub, const std::wstring& mask, bool recurse,
                 const std::function<void(std::size_t)>& on_record, std::vector<FileRecord>& records) {
  for (const std::wstring& name : platform::matching_files(folder + sub + mask)) {
    // `folder` serves to reach the file, but the record keeps the path below it, so the caller
    // puts `folder` in front again.
    records.push_back({sub + name, platform::file_size(folder + sub + name)});
    if (on_record) on_record(records.size());
  }
  if (!recurse) return;
  for (const std::wstring& child : platform::subfolders(folder + sub))
    if (child[0] != L'.') scan_folder(folder, sub + child + L"\\", mask, recurse, on_record, records);
}

}  // namespace

std::vector<FileRecord> scan_files(const std::wstring& folder, const std::wstring& mask, bool recurse,
                                   const std::function<void(std::size_t)>& on_record) {
  std::vector<FileRecord> records;
  records.reserve(1000);
  scan_folder(folder, L"", mask, recurse, on_record, records);
  std::stable_sort(records.begin(), records.end(), [](const FileRecord& a, const FileRecord& b) {
    return folded(a.relative) < folded(b.relative);
  });
  return records;
}

void split_path_mask(const std::wstring& path_mask, std::wstring& folder, std::wstring& mask) {
  // "data\\*.txt" gives "data\\" and "*.txt", "data\\" gives "data\\" and "*.*", and "a.txt" gives
  // an empty folder.
  const std::size_t last = path_mask.find_last_of(L"\\/");
  folder = last == std::wstring::npos ? std::wstring() : path_mask.substr(0, last + 1);
  mask = last == std::wstring::npos ? path_mask : path_mask.substr(last + 1);
  if (mask.empty()) mask = L"*.*";
}

}  // namespace hashcheck
