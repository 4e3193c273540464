/*
 * Owns one block taken either from the process heap or from the system's pages, by size.
 * system_pages_ records which, because release must return the block to where it came from. Moves
 * hand over pointer, size and that flag, leaving the source empty so that its destructor frees
 * nothing.
 */
#include "base/large_buffer.h"

#include <utility>

#include "platform/process_heap.h"
#include "platform/system_pages.h"

namespace {

// From this size on the system's pages are worth their mapping.
constexpr std::size_t kSystemPagesLeast = std::size_t{1} << 20;

}  // namespace

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      system_pages_(other.system_pages_) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    // The old block must go before system_pages_ is overwritten, or it could be returned to the
    // wrong allocator.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    system_pages_ = other.system_pages_;
  }
  return *this;
}

bool LargeBuffer::allocate(std::size_t size) {
  // Freeing first means old and new blocks are never held together, and a failed allocation leaves
  // the buffer empty.
  release();
  if (size == 0) return true;
  system_pages_ = size >= kSystemPagesLeast;
  void* block = system_pages_ ? platform::system_pages_allocate(size) : platform::process_heap_allocate_unfilled(size);
  if (block == nullptr) return false;
  data_ = static_cast<std::uint8_t*>(block);
  size_ = size;
  return true;
}

void LargeBuffer::release() {
  if (data_ == nullptr) return;
  if (system_pages_)
    platform::system_pages_free(data_, size_);
  else
    platform::process_heap_free(data_);
  data_ = nullptr;
  size_ = 0;
}
