// Files the caller opened and hands over as they are (a HANDLE on Windows,
// a file descriptor cast to a pointer elsewhere), and cutting files short.
// Offsets and lengths are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// Null and -1 (INVALID_HANDLE_VALUE) never name an open file; nor does a
// value that cannot be a descriptor.
bool native_file_plausible(void* handle);

// The length in bytes, -1 when it cannot be found.
std::int64_t native_file_length(void* handle);

// Reads up to `size` bytes at `offset` without moving the file's position
// for later reads of the caller; the number read.
std::size_t native_file_read_at(void* handle, std::int64_t offset, void* buffer, std::size_t size);

// Writes the bytes at the end with one write: false unless all were
// written. A fault the tests arm (file_faults.h) fails it after half.
bool native_file_append(void* handle, const void* data, std::size_t size);

// Cuts a file to its first `length` bytes; false when it cannot, and when
// it is shorter than that (it is never lengthened). A stdio file's buffer
// is flushed first.
bool native_file_truncate(void* handle, std::int64_t length);
bool file_truncate(std::FILE* file, std::int64_t length);

}  // namespace platform
