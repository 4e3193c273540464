// Reading an open file through the fault table's reads.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

// Reads up to `size` bytes; fewer only at the end of the file or on an
// error. An armed read fault (file_faults.h) gives 0, as a file cut short
// between its measuring and its reading would.
std::size_t read_some(std::FILE* file, void* buffer, std::size_t size);

}  // namespace platform
