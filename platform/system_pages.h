// Large blocks taken from the operating system's page allocator itself
// rather than a heap: mapped on demand, handed back whole when freed. The
// system gives them zero-filled pages, so nothing here fills them. Where
// the system offers large pages for ordinary mappings (Linux's transparent
// huge pages), blocks of a few MiB and more are placed and advised for
// them: a 64 MiB block then costs some 32 page faults instead of 16384.
// Under AddressSanitizer the blocks come from its heap instead, where
// overruns and uses after the free are caught.
#pragma once

#include <cstddef>

namespace platform {

// At least `size` zero-filled bytes, aligned for any object; null when
// memory runs out or size is 0. Freed with system_pages_free and the same
// size.
void* system_pages_allocate(std::size_t size);
void system_pages_free(void* block, std::size_t size);

}  // namespace platform
