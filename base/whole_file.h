// Whole files read into memory and written in one piece, with the result
// codes the libraries share (12 cannot open or create, 3 cannot measure,
// 46 short read or too large, 47 not written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/large_buffer.h"
#include "platform/file_commit.h"

// The largest file the libraries read whole.
constexpr std::int64_t kWholeFileLimit = 300000000;

enum whole_file_code : int {
  WHOLE_FILE_OK = 0,
  WHOLE_FILE_SEEK = 3,
  WHOLE_FILE_OPEN = 12,
  WHOLE_FILE_READ = 46,
  WHOLE_FILE_WRITE = 47,
};

// The file's bytes: 12 when it does not open, 3 when it cannot be
// measured, 46 when it holds more than kWholeFileLimit bytes or fewer
// bytes are read than it measured.
int read_whole_file(const std::wstring& path, std::vector<std::uint8_t>& bytes);
// The same into a buffer that is not filled first (large_buffer.h); 46 too
// when no room can be had for the file.
int read_whole_file(const std::wstring& path, LargeBuffer& bytes);

// An optional file (a trusted-key base): only a file that is not there at
// all gives 0 with no bytes, as does an empty one. A file that is there but
// cannot be opened gives 12, one over kWholeFileLimit 46, a short read 46:
// a base that exists is never quietly taken for none.
int read_optional_file(const std::wstring& path, std::vector<std::uint8_t>& bytes);

// Puts `data` at `path` whole or not at all: a new file beside it, synced,
// renamed over it. 12 when the new file cannot be made, 47 when it was not
// written or moved; the file at `path` is then as it was.
int write_whole_file(const std::wstring& path, const void* data, std::size_t size);
// The same for key material: the new file owner-only, wiped when it does
// not get there.
int write_whole_secret_file(const std::wstring& path, const void* data, std::size_t size);

// Creates the new file that is to replace `target` under a free name beside
// it, readable by others where the system has permission bits; false when
// no name is free or it cannot be created.
bool create_beside(platform::FileCommit& file, const std::wstring& target);
