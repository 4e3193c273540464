// Memory that a library hands to its callers: the process heap on Windows
// (HeapAlloc on GetProcessHeap(), which every module of the process can
// release, whatever C runtime it was linked with), the C heap elsewhere.
#pragma once

#include <cstddef>

namespace platform {

// Zero-filled, a block of its own even for 0 bytes; null when memory runs
// out.
void* process_heap_allocate(std::size_t size);
// The same without the zero fill, for blocks written whole before use.
void* process_heap_allocate_unfilled(std::size_t size);
void process_heap_free(void* block);

}  // namespace platform
