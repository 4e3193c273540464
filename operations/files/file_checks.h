// The file checks the modes make before they touch a file. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace operations {

// 0 when the file can be opened for reading, else 46.
int file_openable(const std::string& path);

// The length of a file that can be opened for reading and writing; -1 when
// it cannot.
std::int64_t file_size(const std::string& path);

// Makes a read-only file writable.
void clear_read_only(const std::string& path);

}  // namespace operations
