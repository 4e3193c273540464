// The fixed prefix code of values 0..255 (V of long matches and the high
// bits of distance values): a prefix selects a range, extra bits, most
// significant first, are added to the range's first value.
#pragma once

#include <cstdint>

#include "core/compress/lz_bits.h"

namespace core::lz {

struct StaticRange {
  std::uint8_t prefix;
  int prefix_bits;
  int first;
  int extra_bits;
};

// In prefix order: 000 stands alone; the four-bit prefixes 0010..1110 are
// ranges 1..13; 11110 and 11111 the last two.
inline constexpr StaticRange STATIC_RANGES[16] = {
    {0b000, 3, 0, 0},    {0b0010, 4, 1, 0},   {0b0011, 4, 2, 0},   {0b0100, 4, 3, 1},
    {0b0101, 4, 5, 1},   {0b0110, 4, 7, 2},   {0b0111, 4, 11, 3},  {0b1000, 4, 19, 3},
    {0b1001, 4, 27, 3},  {0b1010, 4, 35, 4},  {0b1011, 4, 51, 4},  {0b1100, 4, 67, 5},
    {0b1101, 4, 99, 5},  {0b1110, 4, 131, 5}, {0b11110, 5, 163, 5}, {0b11111, 5, 195, 6},
};

struct StaticCode {
  std::uint32_t bits;  // prefix and extra bits, the last one lowest
  int length;
};

// The code of a value 0..255.
StaticCode lz_static_code(int value);

inline void put_static(BitWriter& out, int value) {
  const StaticCode code = lz_static_code(value);
  out.put(code.bits, code.length);
}

// Reads one code; the value may reach 258 (six extra bits on the last
// range), which the caller refuses where it matters.
inline int read_static(BitReader& in) {
  std::uint32_t prefix = in.bits(3);
  if (prefix == 0) return 0;
  prefix = (prefix << 1) | static_cast<std::uint32_t>(in.bit());
  const StaticRange& range = prefix < 15 ? STATIC_RANGES[prefix - 1] : STATIC_RANGES[14 + in.bit()];
  return range.extra_bits == 0 ? range.first : range.first + static_cast<int>(in.bits(range.extra_bits));
}

}  // namespace core::lz
