/*
 * Appends fields to the caller's buffer through reserve, which checks the room, advances length_
 * and returns the place to fill. The integer puts pass through put_number, which refuses a value
 * too wide for its field before any room is taken. Either refusal sets failed_, and nothing here
 * clears it.
 */
#include "base/byte_writer.h"

#include <cstring>

bool ByteWriter::reserve(std::size_t length, std::uint8_t** out) {
  // length_ never passes capacity_, so the subtraction cannot wrap, while length_ + length could.
  if (failed_ || length > capacity_ - length_) {
    failed_ = true;
    return false;
  }
  *out = buffer_ + length_;
  length_ += length;
  return true;
}

bool ByteWriter::put_number(std::uint64_t value, std::size_t width, Order order) {
  std::uint8_t* field;
  // Width 8 is left out because shifting a 64-bit value by 64 is undefined. For width 3, 0x1000000
  // >> 24 leaves 1 and is refused.
  if (width < 8 && value >> (8 * width) != 0) {
    failed_ = true;  // a value wider than its field
    return false;
  }
  if (!reserve(width, &field)) return false;
  for (std::size_t i = 0; i < width; ++i)
    field[order == Order::little ? i : width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  return true;
}

bool ByteWriter::put_u8(std::uint8_t value) { return put_number(value, 1, Order::little); }
bool ByteWriter::put_u16_le(std::uint16_t value) { return put_number(value, 2, Order::little); }
bool ByteWriter::put_u32_le(std::uint32_t value) { return put_number(value, 4, Order::little); }
bool ByteWriter::put_u64_le(std::uint64_t value) { return put_number(value, 8, Order::little); }
bool ByteWriter::put_u16_be(std::uint16_t value) { return put_number(value, 2, Order::big); }
bool ByteWriter::put_u24_be(std::uint32_t value) { return put_number(value, 3, Order::big); }
bool ByteWriter::put_u32_be(std::uint32_t value) { return put_number(value, 4, Order::big); }

bool ByteWriter::put_bytes(const void* data, std::size_t length) {
  std::uint8_t* field;
  if (!reserve(length, &field)) return false;
  if (length > 0) std::memcpy(field, data, length);
  return true;
}

bool ByteWriter::put_filled(std::uint8_t value, std::size_t length) {
  std::uint8_t* field;
  if (!reserve(length, &field)) return false;
  if (length > 0) std::memset(field, value, length);
  return true;
}
