// Files are opened through wide paths on every system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// The longest path the narrow exports accept, in characters.
constexpr std::size_t max_path_chars = 2048;

// Opens `path` with a C open mode ("rb", "wb", "ab", "rb+"). On Linux both
// '\\' and '/' separate folders.
std::FILE* open_file(const std::wstring& path, const char* mode);

}  // namespace platform
