// Files are opened through wide paths on every system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The longest path the narrow exports accept, in characters.
constexpr std::size_t max_path_chars = 2048;

// Opens `path` with a C open mode ("rb", "wb", "ab", "rb+"). On Linux both
// '\\' and '/' separate folders. Only regular files open: a pipe, a FIFO or
// a device is refused without waiting for a writer or reader at its other end.
std::FILE* open_file(const std::wstring& path, const char* mode);

// Writes every byte to the stream; false when any was not written. A fault the tests arm (file_faults.h) fails it after
// half the bytes, as a full disk would.
bool write_all(std::FILE* file, const void* data, std::size_t size);

}  // namespace platform
