// The file-mask walk's listing: the ordinary files of a folder whose names
// match a mask by FindFirstFile's rules: '*' stands for any run of
// characters (none included), '?' for exactly one, "*.*" for every name,
// letters compare case-insensitively. The whole list is taken before any
// file is handled, sorted by name, so that files a caller writes beside the
// matches are never met by the same walk.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether `name` matches `pattern` (one path component, no separators).
bool mask_matches(const std::wstring& pattern, const std::wstring& name);

// The folder prefix of a mask: its drive ("X:") and folder, through the
// last '\\' or '/'; empty when the mask names only files.
std::wstring mask_folder(const std::wstring& mask);

// The names (without the folder prefix) of the ordinary files that match
// the mask's last component, sorted; empty when none or the folder cannot
// be read. On Windows FindFirstFileW does the matching.
std::vector<std::wstring> matching_files(const std::wstring& mask);

// The names of the subfolders of `folder` (given with or without its
// closing separator; empty for the current folder), "." and ".." left out,
// sorted as above; a recursive walk enters them.
std::vector<std::wstring> subfolders(const std::wstring& folder);

}  // namespace platform
