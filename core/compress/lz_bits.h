// Bit streams of compressed payloads: most significant bit of each byte
// first, the last byte completed with zero bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace core::lz {

// Writes into a bounded buffer; once the bits would pass its end it stops
// writing and reports full() (the block is then stored instead).
class BitWriter {
 public:
  BitWriter(std::uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

  // Appends the low `count` bits of `bits` (count at most 32), first bit
  // most significant.
  void put(std::uint32_t bits, int count) {
    pending_ = (pending_ << count) | (bits & ((std::uint64_t{1} << count) - 1));
    pending_count_ += count;
    while (pending_count_ >= 8) {
      pending_count_ -= 8;
      put_byte(static_cast<std::uint8_t>(pending_ >> pending_count_));
    }
  }

  // Completes the last byte with zero bits; the payload's length.
  std::size_t finish() {
    if (pending_count_ > 0) put_byte(static_cast<std::uint8_t>(pending_ << (8 - pending_count_)));
    pending_count_ = 0;
    return written_;
  }

  bool full() const { return full_; }
  // Bytes written so far, the last incomplete one counted.
  std::size_t length() const { return written_ + (pending_count_ > 0 ? 1 : 0); }

 private:
  void put_byte(std::uint8_t byte) {
    if (written_ < capacity_) {
      out_[written_++] = byte;
    } else {
      full_ = true;
    }
  }

  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t written_ = 0;
  std::uint64_t pending_ = 0;
  int pending_count_ = 0;
  bool full_ = false;
};

// Reads a payload; past its end it gives zero bits, and ran_out() tells.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

  int bit() {
    if (count_ == 0) refill();
    const int value = static_cast<int>(buffer_ >> 63);
    buffer_ <<= 1;
    --count_;
    return value;
  }

  // The next `count` bits (1..32), the first one highest.
  std::uint32_t bits(int count) {
    if (count_ < count) refill();
    const auto value = static_cast<std::uint32_t>(buffer_ >> (64 - count));
    buffer_ <<= count;
    count_ -= count;
    return value;
  }

  // Whether more bits were taken than the payload holds.
  bool ran_out() const { return next_ * 8 - static_cast<std::size_t>(count_) > length_ * 8; }

 private:
  // Tops the buffer up to at least 57 bits.
  void refill() {
    for (; count_ <= 56; count_ += 8, ++next_) {
      const std::uint64_t byte = next_ < length_ ? data_[next_] : 0u;
      buffer_ |= byte << (56 - count_);
    }
  }

  const std::uint8_t* data_;
  std::size_t length_;
  std::size_t next_ = 0;
  std::uint64_t buffer_ = 0;  // the next bits, first at the top
  int count_ = 0;
};

}  // namespace core::lz
