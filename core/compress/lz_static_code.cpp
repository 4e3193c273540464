/*
 * Builds the table of all 256 fixed codes once, on the first call, from the ranges that
 * read_static also uses, so both directions agree.
 */
#include "core/compress/lz_static_code.h"

#include <array>

namespace core::lz {
namespace {

std::array<StaticCode, 256> make_codes() {
  std::array<StaticCode, 256> codes{};
  int range = 0;
  for (int value = 0; value < 256; ++value) {
    while (range + 1 < 16 && value >= STATIC_RANGES[range + 1].first) ++range;
    const StaticRange& r = STATIC_RANGES[range];
    // Value 70 lies in the range from 67: prefix 1100, then 3 in five bits, giving 110000011 of
    // length 9.
    codes[value].bits = (static_cast<std::uint32_t>(r.prefix) << r.extra_bits) |
                        static_cast<std::uint32_t>(value - r.first);
    codes[value].length = r.prefix_bits + r.extra_bits;
  }
  return codes;
}

}  // namespace

StaticCode lz_static_code(int value) {
  static const std::array<StaticCode, 256> codes = make_codes();
  return codes[static_cast<std::uint8_t>(value)];
}

}  // namespace core::lz
