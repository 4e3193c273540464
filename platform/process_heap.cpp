#include "platform/process_heap.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace platform {

void* process_heap_allocate(std::size_t size) {
  if (size == 0) size = 1;
#ifdef _WIN32
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
#else
  return std::calloc(1, size);
#endif
}

void* process_heap_allocate_unfilled(std::size_t size) {
  if (size == 0) size = 1;
#ifdef _WIN32
  return HeapAlloc(GetProcessHeap(), 0, size);
#else
  return std::malloc(size);
#endif
}

void process_heap_free(void* block) {
  if (block == nullptr) return;
#ifdef _WIN32
  HeapFree(GetProcessHeap(), 0, block);
#else
  std::free(block);
#endif
}

}  // namespace platform
