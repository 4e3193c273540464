// A bounded writer of stored and transmitted bytes into a buffer its caller
// owns (nothing is allocated). A put that does not fit writes nothing,
// returns false and marks the writer failed: every later put fails too, so
// that a layout can be written field by field and checked once at its end.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteWriter {
 public:
  ByteWriter(void* buffer, std::size_t capacity) : buffer_(static_cast<std::uint8_t*>(buffer)), capacity_(capacity) {}

  // The bytes written so far.
  std::size_t length() const { return length_; }
  std::size_t remaining() const { return capacity_ - length_; }
  bool failed() const { return failed_; }

  bool put_u8(std::uint8_t value);
  bool put_u16_le(std::uint16_t value);
  bool put_u32_le(std::uint32_t value);
  bool put_u64_le(std::uint64_t value);
  bool put_u16_be(std::uint16_t value);
  bool put_u24_be(std::uint32_t value);
  bool put_u32_be(std::uint32_t value);

  bool put_bytes(const void* data, std::size_t length);
  // `length` bytes of `value`.
  bool put_filled(std::uint8_t value, std::size_t length);
  // Room for `length` bytes that the caller fills in place (a field that
  // depends on what follows it), counted as written.
  bool reserve(std::size_t length, std::uint8_t** out);

 private:
  enum class Order { little, big };
  bool put_number(std::uint64_t value, std::size_t width, Order order);

  std::uint8_t* buffer_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool failed_ = false;
};
