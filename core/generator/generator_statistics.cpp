// The statistical test a fresh seeding's output must pass.
#include <cstddef>
#include <cstdint>

#include "core/generator/generator.h"

namespace {

// Counts bits in place: first per pair, then per nibble, then both nibbles added. For 0xFF the
// steps give 0xAA, 0x44 and finally 8. The masks cover one byte only, so x must be below 256.
std::uint32_t popcount8(std::uint32_t x) {
  x = x - ((x >> 1) & 0x55u);
  x = (x & 0x33u) + ((x >> 2) & 0x33u);
  return (x + (x >> 4)) & 0x0Fu;
}

bool within(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

}  // namespace

generator_bit_statistics generator_measure(const std::uint8_t* bytes, std::size_t length) {
  generator_bit_statistics s{};
  std::uint32_t run = 0;
  // Matches neither 0 nor 1, so the first bit starts a run of length 1.
  int run_bit = -1;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t x = bytes[i];
    s.ones += popcount8(x);
    // Neighbours inside the byte (bit 7 first): seven pairs.
    s.changes += popcount8((x ^ (x >> 1)) & 0x7Fu);
    if (i + 1 < length) {
      std::uint32_t next = bytes[i + 1];
      // The pair across the byte border: the last bit here against the first bit of the next byte.
      // For 0xF0, 0x0F both are 0, so no change is counted, while the eight-apart count below
      // grows by 8.
      s.changes += (x & 1u) != (next >> 7) ? 1u : 0u;
      s.changes_by_byte += popcount8(x ^ next);
    }
    // The run is not reset between bytes, so one that crosses a border is counted whole.
    for (int bit = 7; bit >= 0; --bit) {
      int b = static_cast<int>((x >> bit) & 1u);
      run = b == run_bit ? run + 1 : 1;
      run_bit = b;
      std::uint32_t& longest = b != 0 ? s.longest_ones : s.longest_zeros;
      if (run > longest) longest = run;
    }
  }
  return s;
}

bool generator_statistics_pass(const generator_bit_statistics& s) {
  return within(s.ones, GENERATOR_COUNT_MIN, GENERATOR_COUNT_MAX) && within(s.changes, GENERATOR_COUNT_MIN, GENERATOR_COUNT_MAX) &&
         within(s.changes_by_byte, GENERATOR_COUNT_MIN, GENERATOR_COUNT_MAX) &&
         within(s.longest_ones, GENERATOR_RUN_MIN, GENERATOR_RUN_MAX) && within(s.longest_zeros, GENERATOR_RUN_MIN, GENERATOR_RUN_MAX);
}

bool generator_statistical_test(const std::uint8_t* bytes, std::size_t length) {
  // The bounds are fixed counts, so they mean something for this one length only.
  if (bytes == nullptr || length != GENERATOR_TEST_BYTES) return false;
  return generator_statistics_pass(generator_measure(bytes, length));
}
