// The mask walk of list mode: the files of a folder that match a mask,
// with /r those of every subfolder whose name does not begin with ".",
// whatever the mask; sorted by their relative paths without regard to case.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hashcheck {

struct FileRecord {
  std::wstring relative;  // subfolders with '\\', then the name
  std::int64_t size = 0;  // -1 when it could not be sized
};

// `folder` keeps its closing separator ("" for the current folder).
// `on_record` is called after each record found (for the dots).
std::vector<FileRecord> scan_files(const std::wstring& folder, const std::wstring& mask, bool recurse,
                                   const std::function<void(std::size_t)>& on_record);

// "dir\\" and "mask" of a path+mask, split at its last separator; an empty
// mask becomes "*.*".
void split_path_mask(const std::wstring& path_mask, std::wstring& folder, std::wstring& mask);

}  // namespace hashcheck
