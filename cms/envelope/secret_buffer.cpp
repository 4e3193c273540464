/*
 * Allocates a zeroed buffer, and wipes and frees it once, early through release() or at
 * destruction.
 */
#include "cms/envelope/secret_buffer.h"

#include <new>

#include "platform/secure_wipe.h"

namespace cms {

// Zero size still allocates one byte, so null here means failure.
SecretBuffer::SecretBuffer(std::size_t size) : data_(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]()), size_(size) {
  if (data_ == nullptr) size_ = 0;
}

SecretBuffer::~SecretBuffer() { release(); }

void SecretBuffer::release() {
  if (data_ == nullptr) return;
  platform::secure_wipe(data_, size_);
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace cms
