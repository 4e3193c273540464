// The statistical test on crafted bit strings. A literal bit-by-bit count
// written here from the rules is the referee for generator_measure; each crafted
// string is steered to one bound exactly while the other counts stay in
// range, then moved one past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/generator/generator.h"

namespace {

constexpr std::size_t bit_count = GENERATOR_TEST_BYTES * 8;
using Bits = std::vector<std::uint8_t>;  // one 0/1 value per bit

generator_bit_statistics reference(const Bits& bits) {
  generator_bit_statistics s{};
  std::uint32_t run = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    s.ones += bits[i];
    if (i + 1 < bits.size() && bits[i] != bits[i + 1]) ++s.changes;
    if (i + 8 < bits.size() && bits[i] != bits[i + 8]) ++s.changes_by_byte;
    run = i > 0 && bits[i] == bits[i - 1] ? run + 1 : 1;
    std::uint32_t& longest = bits[i] ? s.longest_ones : s.longest_zeros;
    if (run > longest) longest = run;
  }
  return s;
}

std::vector<std::uint8_t> to_bytes(const Bits& bits) {
  std::vector<std::uint8_t> bytes(bits.size() / 8);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) bytes[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  return bytes;
}

Bits random_bits(std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bits bits(bit_count);
  for (auto& b : bits) b = static_cast<std::uint8_t>(rng() & 1u);
  return bits;
}

bool in_range(std::uint32_t v) { return v >= GENERATOR_COUNT_MIN && v <= GENERATOR_COUNT_MAX; }

std::uint32_t count_of(const generator_bit_statistics& s, int which) {
  return which == 0 ? s.ones : which == 1 ? s.changes : s.changes_by_byte;
}

// Flips bits until count `which` (0 ones, 1 changes, 2 changes by byte)
// equals `target`, keeping the other two counts within the bounds.
void steer(Bits& bits, int which, std::uint32_t target, std::mt19937& rng) {
  generator_bit_statistics s = reference(bits);
  long c[3] = {static_cast<long>(s.ones), static_cast<long>(s.changes), static_cast<long>(s.changes_by_byte)};
  const long n = static_cast<long>(bits.size());
  auto differs = [&](long i, long j) { return j >= 0 && j < n && bits[i] != bits[j]; };
  auto exists = [&](long j) { return j >= 0 && j < n; };
  while (c[which] != static_cast<long>(target)) {
    long pos = rng() % 4 == 0 ? (rng() % 2 ? static_cast<long>(rng() % 8) : n - 1 - static_cast<long>(rng() % 8))
                              : static_cast<long>(rng() % static_cast<std::uint32_t>(n));
    long d[3] = {bits[pos] ? -1 : 1, 0, 0};
    for (long j : {pos - 1, pos + 1})
      if (exists(j)) d[1] += differs(pos, j) ? -1 : 1;
    for (long j : {pos - 8, pos + 8})
      if (exists(j)) d[2] += differs(pos, j) ? -1 : 1;
    long need = static_cast<long>(target) - c[which];
    // Interior flips move the change counts by two; the last step of one
    // needs an end bit whose neighbour differs the right way, which flips
    // that leave the count alone eventually provide.
    bool toward = d[which] != 0 && (d[which] > 0) == (need > 0) && std::labs(d[which]) <= std::labs(need);
    bool neutral = d[which] == 0 && std::labs(need) == 1;
    if (!toward && !neutral) continue;
    bool others_ok = true;
    for (int k = 0; k < 3; ++k)
      if (k != which && !in_range(static_cast<std::uint32_t>(c[k] + d[k]))) others_ok = false;
    if (!others_ok) continue;
    bits[pos] ^= 1;
    for (int k = 0; k < 3; ++k) c[k] += d[k];
  }
}

// Breaks every run of `value` longer than `cap` by flipping its (cap+1)-th bit.
void cap_runs(Bits& bits, std::uint8_t value, std::uint32_t cap) {
  std::uint32_t run = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    run = bits[i] == value ? run + 1 : 0;
    if (run > cap) {
      bits[i] ^= 1;
      run = 0;
    }
  }
}

// Sets a run of `length` bits of `value` at `at`, with other bits around it.
void put_run(Bits& bits, std::size_t at, std::uint8_t value, std::size_t length) {
  if (at > 0) bits[at - 1] = value ^ 1;
  for (std::size_t i = 0; i < length; ++i) bits[at + i] = value;
  if (at + length < bits.size()) bits[at + length] = value ^ 1;
}

// The production count must equal the literal one, and the verdict follow
// the bounds.
void expect_verdict(const Bits& bits, bool pass) {
  std::vector<std::uint8_t> bytes = to_bytes(bits);
  generator_bit_statistics want = reference(bits);
  generator_bit_statistics got = generator_measure(bytes.data(), bytes.size());
  EXPECT_EQ(got.ones, want.ones);
  EXPECT_EQ(got.changes, want.changes);
  EXPECT_EQ(got.changes_by_byte, want.changes_by_byte);
  EXPECT_EQ(got.longest_ones, want.longest_ones);
  EXPECT_EQ(got.longest_zeros, want.longest_zeros);
  EXPECT_EQ(generator_statistical_test(bytes.data(), bytes.size()), pass);
}

class StatisticalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = random_bits(20240611);
    generator_bit_statistics s = reference(base_);
    // The starting string passes with room on every side.
    ASSERT_TRUE(generator_statistics_pass(s));
    ASSERT_LT(s.longest_ones, 26u);
    ASSERT_LT(s.longest_zeros, 26u);
  }
  Bits base_;
};

TEST_F(StatisticalTest, CountsPassExactlyAtTheirBoundsAndFailOnePast) {
  std::mt19937 rng(7);
  const char* names[3] = {"ones", "changes", "changes eight apart"};
  struct Case {
    std::uint32_t target;
    bool pass;
  };
  const Case cases[] = {{GENERATOR_COUNT_MIN, true}, {GENERATOR_COUNT_MIN - 1, false}, {GENERATOR_COUNT_MAX, true},
                        {GENERATOR_COUNT_MAX + 1, false}};
  for (int which = 0; which < 3; ++which) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(names[which]) + " = " + std::to_string(c.target));
      Bits bits = base_;
      steer(bits, which, c.target, rng);
      generator_bit_statistics s = reference(bits);
      ASSERT_EQ(count_of(s, which), c.target);
      ASSERT_TRUE(s.longest_ones >= GENERATOR_RUN_MIN && s.longest_ones <= GENERATOR_RUN_MAX);
      ASSERT_TRUE(s.longest_zeros >= GENERATOR_RUN_MIN && s.longest_zeros <= GENERATOR_RUN_MAX);
      expect_verdict(bits, c.pass);
    }
  }
}

TEST_F(StatisticalTest, LongestRunsPassFrom15To28) {
  struct Case {
    std::uint8_t value;
    std::uint32_t cap;      // every run of `value` at most this long ...
    std::size_t put;        // ... then one run of this length put in the middle
    bool pass;
  };
  const Case cases[] = {
      {1, 28, 28, true}, {1, 28, 29, false}, {1, 15, 15, true}, {1, 14, 14, false},
      {0, 28, 28, true}, {0, 28, 29, false}, {0, 15, 15, true}, {0, 14, 14, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.value) + " longest " + std::to_string(c.put));
    Bits bits = base_;
    cap_runs(bits, c.value, c.cap);
    put_run(bits, bit_count / 2, c.value, c.put);
    generator_bit_statistics s = reference(bits);
    ASSERT_EQ(c.value ? s.longest_ones : s.longest_zeros, c.put);
    ASSERT_TRUE(in_range(s.ones) && in_range(s.changes) && in_range(s.changes_by_byte));
    std::uint32_t other = c.value ? s.longest_zeros : s.longest_ones;
    ASSERT_TRUE(other >= GENERATOR_RUN_MIN && other <= GENERATOR_RUN_MAX);
    expect_verdict(bits, c.pass);
  }
}

TEST_F(StatisticalTest, TheFirstAndTheFinalRunCount) {
  for (std::uint8_t value : {0, 1}) {
    Bits at_end = base_;
    cap_runs(at_end, value, 20);
    put_run(at_end, bit_count - 29, value, 29);
    expect_verdict(at_end, false);
    Bits at_start = base_;
    cap_runs(at_start, value, 20);
    put_run(at_start, 0, value, 29);
    expect_verdict(at_start, false);
  }
}

TEST(StatisticalTestShapes, PlainPatternsAndWrongLengthsFail) {
  std::vector<std::uint8_t> zeros(GENERATOR_TEST_BYTES, 0x00);
  generator_bit_statistics s = generator_measure(zeros.data(), zeros.size());
  EXPECT_EQ(s.ones, 0u);
  EXPECT_EQ(s.longest_zeros, bit_count);
  EXPECT_FALSE(generator_statistical_test(zeros.data(), zeros.size()));

  // Alternating bits: half ones and every neighbour differs, but nothing
  // differs eight places on and no run is longer than one.
  std::vector<std::uint8_t> alternating(GENERATOR_TEST_BYTES, 0x55);
  s = generator_measure(alternating.data(), alternating.size());
  EXPECT_EQ(s.ones, bit_count / 2);
  EXPECT_EQ(s.changes, bit_count - 1);
  EXPECT_EQ(s.changes_by_byte, 0u);
  EXPECT_EQ(s.longest_ones, 1u);
  EXPECT_FALSE(generator_statistical_test(alternating.data(), alternating.size()));

  Bits bits = random_bits(20240611);
  std::vector<std::uint8_t> good = to_bytes(bits);
  EXPECT_TRUE(generator_statistical_test(good.data(), good.size()));
  EXPECT_FALSE(generator_statistical_test(good.data(), good.size() - 1));
  EXPECT_FALSE(generator_statistical_test(nullptr, GENERATOR_TEST_BYTES));
}

}  // namespace
