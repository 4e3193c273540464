#include "platform/system_pages.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_SYSTEM_PAGES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_SYSTEM_PAGES_ASAN 1
#endif
#endif

#if defined(ZARN_SYSTEM_PAGES_ASAN)
#include <cstdlib>
#elif defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace platform {

#if defined(ZARN_SYSTEM_PAGES_ASAN)

void* system_pages_allocate(std::size_t size) { return size == 0 ? nullptr : std::calloc(1, size); }

void system_pages_free(void* block, std::size_t) { std::free(block); }

#elif defined(_WIN32)

void* system_pages_allocate(std::size_t size) {
  if (size == 0) return nullptr;
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void system_pages_free(void* block, std::size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

#else

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this a block is not worth the large-page alignment's extra mapping.
constexpr std::size_t kLargePageLeast = 2 * kLargePage;

std::size_t rounded(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

void* mapped(std::size_t size) {
  void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

}  // namespace

void* system_pages_allocate(std::size_t size) {
  if (size == 0 || size > SIZE_MAX - 2 * kLargePage) return nullptr;
  if (size < kLargePageLeast) return mapped(size);
  // Mapped one large page longer, then trimmed to a large-page boundary at
  // both ends, so that every page of the block can be a large one.
  const std::size_t length = rounded(size, kLargePage);
  auto* wide = static_cast<std::uint8_t*>(mapped(length + kLargePage));
  if (wide == nullptr) return nullptr;
  const std::uintptr_t start = rounded(reinterpret_cast<std::uintptr_t>(wide), kLargePage);
  auto* block = reinterpret_cast<std::uint8_t*>(start);
  const std::size_t before = static_cast<std::size_t>(block - wide);
  if (before != 0) munmap(wide, before);
  if (kLargePage - before != 0) munmap(block + length, kLargePage - before);
  madvise(block, length, MADV_HUGEPAGE);  // a hint: refused, the block still works
  return block;
}

void system_pages_free(void* block, std::size_t size) {
  if (block == nullptr) return;
  munmap(block, size < kLargePageLeast ? size : rounded(size, kLargePage));
}

#endif

}  // namespace platform
