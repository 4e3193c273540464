// Heap bytes that hold content or key material: allocated without
// throwing, wiped before they are released.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cms {

class SecretBuffer {
 public:
  // `size` bytes, zeroed; data() is null when the allocation failed.
  explicit SecretBuffer(std::size_t size);
  ~SecretBuffer();
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  // Wipes and releases the bytes now (data() becomes null).
  void release();

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace cms
