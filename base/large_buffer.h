// A byte buffer for contents that may run to hundreds of MiB (a signed
// file's content): not filled on allocation, since its owner writes every
// byte before reading it, and taken from the system's pages when large
// (platform/system_pages.h), so that it costs neither a heap copy nor a
// fill and goes back to the system whole when released.
#pragma once

#include <cstddef>
#include <cstdint>

class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer() { release(); }
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  // `size` bytes in place of what was held (0: none); false when memory
  // runs out, the buffer then empty.
  bool allocate(std::size_t size);
  void release();

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool system_pages_ = false;
};
