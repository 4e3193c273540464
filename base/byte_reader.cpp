/*
 * Reads integers, raw bytes and sub-ranges off the front of bytes held elsewhere. The checked
 * reads all go through get_span, which tests the length and moves data_ and size_ together;
 * take_rest moves them without a test, since it takes exactly what is left. Spans and sub-readers
 * point into the same bytes, so these must outlive them.
 */
#include "base/byte_reader.h"

#include <cstring>

bool ByteReader::get_span(std::size_t length, const std::uint8_t** out) {
  // Comparing with what remains, not adding to the pointer first, keeps a huge length from
  // wrapping round.
  if (length > size_) return false;
  *out = data_;
  data_ += length;
  size_ -= length;
  return true;
}

template <typename T>
bool ByteReader::get_number(std::size_t width, Order order, T* out) {
  const std::uint8_t* field;
  if (!get_span(width, &field)) return false;
  std::uint64_t value = 0;
  // The most significant byte goes in first: 01 02 read as little starts at index 1, giving 0x02,
  // then 0x0201.
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | field[order == Order::big ? i : width - 1 - i];
  *out = static_cast<T>(value);
  return true;
}

bool ByteReader::get_u8(std::uint8_t* out) { return get_number(1, Order::little, out); }
bool ByteReader::get_u16_le(std::uint16_t* out) { return get_number(2, Order::little, out); }
bool ByteReader::get_u32_le(std::uint32_t* out) { return get_number(4, Order::little, out); }
bool ByteReader::get_u64_le(std::uint64_t* out) { return get_number(8, Order::little, out); }
bool ByteReader::get_u16_be(std::uint16_t* out) { return get_number(2, Order::big, out); }
bool ByteReader::get_u24_be(std::uint32_t* out) { return get_number(3, Order::big, out); }
bool ByteReader::get_u32_be(std::uint32_t* out) { return get_number(4, Order::big, out); }

bool ByteReader::get_bytes(void* out, std::size_t length) {
  const std::uint8_t* field;
  if (!get_span(length, &field)) return false;
  // A default reader holds a null pointer, which memcpy may not be given even for zero bytes.
  if (length > 0) std::memcpy(out, field, length);
  return true;
}

bool ByteReader::skip(std::size_t length) {
  const std::uint8_t* field;
  return get_span(length, &field);
}

bool ByteReader::get_reader(std::size_t length, ByteReader* out) {
  const std::uint8_t* field;
  if (!get_span(length, &field)) return false;
  *out = ByteReader(field, length);
  return true;
}

ByteReader ByteReader::take_rest() {
  ByteReader rest(data_, size_);
  data_ += size_;
  size_ = 0;
  return rest;
}
