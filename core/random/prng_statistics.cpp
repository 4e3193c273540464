// The statistical test a fresh seeding's output must pass.
#include <cstddef>
#include <cstdint>

#include "core/random/prng.h"

namespace {

std::uint32_t popcount8(std::uint32_t x) {
  x = x - ((x >> 1) & 0x55u);
  x = (x & 0x33u) + ((x >> 2) & 0x33u);
  return (x + (x >> 4)) & 0x0Fu;
}

bool within(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

}  // namespace

prng_bit_statistics prng_measure(const std::uint8_t* bytes, std::size_t length) {
  prng_bit_statistics s{};
  std::uint32_t run = 0;
  int run_bit = -1;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t x = bytes[i];
    s.ones += popcount8(x);
    // Neighbours inside the byte (bit 7 first): seven pairs.
    s.changes += popcount8((x ^ (x >> 1)) & 0x7Fu);
    if (i + 1 < length) {
      std::uint32_t next = bytes[i + 1];
      s.changes += (x & 1u) != (next >> 7) ? 1u : 0u;
      s.changes_by_byte += popcount8(x ^ next);
    }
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

bool prng_statistics_pass(const prng_bit_statistics& s) {
  return within(s.ones, PRNG_COUNT_MIN, PRNG_COUNT_MAX) && within(s.changes, PRNG_COUNT_MIN, PRNG_COUNT_MAX) &&
         within(s.changes_by_byte, PRNG_COUNT_MIN, PRNG_COUNT_MAX) &&
         within(s.longest_ones, PRNG_RUN_MIN, PRNG_RUN_MAX) && within(s.longest_zeros, PRNG_RUN_MIN, PRNG_RUN_MAX);
}

bool prng_statistical_test(const std::uint8_t* bytes, std::size_t length) {
  if (bytes == nullptr || length != PRNG_TEST_BYTES) return false;
  return prng_statistics_pass(prng_measure(bytes, length));
}
