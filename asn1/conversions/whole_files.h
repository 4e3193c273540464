// A whole file read into memory, and a whole file put in place through the
// platform's file commit (a new file beside the target, synced, renamed
// over it), so that a failed write leaves the old file whole, also when
// the input and the output are one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asn1 {

// The longest file read whole.
constexpr std::int64_t kWholeFileLimit = 300000000;

// 12 when the file cannot be opened, 3 when its length cannot be found,
// 46 on a short read or a file longer than kWholeFileLimit.
int read_whole_file(const std::wstring& path, std::vector<uint8_t>* bytes);

// 12 when no new file can be made beside the target, 47 when writing,
// syncing or renaming it fails.
int write_whole_file(const std::wstring& path, const std::vector<uint8_t>& bytes);

// A path in the ANSI code page as a wide path: false when it is null, empty
// or longer than the platform allows.
bool ansi_path(const char* path, std::wstring* out);

}  // namespace asn1
