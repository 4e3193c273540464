// A bounded reader of stored and transmitted bytes: a cursor over bytes it
// does not own. Every get checks what remains first; one that does not fit
// returns false and leaves the position where it was, so that a layout is
// read field by field, in order, and never past its end.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  // The bytes not yet read.
  const std::uint8_t* data() const { return data_; }
  std::size_t remaining() const { return size_; }
  bool empty() const { return size_ == 0; }

  bool get_u8(std::uint8_t* out);
  bool get_u16_le(std::uint16_t* out);
  bool get_u32_le(std::uint32_t* out);
  bool get_u64_le(std::uint64_t* out);
  bool get_u16_be(std::uint16_t* out);
  bool get_u24_be(std::uint32_t* out);
  bool get_u32_be(std::uint32_t* out);

  // Copies the next `length` bytes.
  bool get_bytes(void* out, std::size_t length);
  // Points at the next `length` bytes in place.
  bool get_span(std::size_t length, const std::uint8_t** out);
  bool skip(std::size_t length);
  // A reader over the next `length` bytes; this one moves past them.
  bool get_reader(std::size_t length, ByteReader* out);
  // A reader over all that remains; this one is left empty.
  ByteReader take_rest();

 private:
  enum class Order { little, big };
  template <typename T>
  bool get_number(std::size_t width, Order order, T* out);

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};
