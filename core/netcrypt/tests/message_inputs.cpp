/*
 * Builds repeatable test data from a short text description. The description is cut at each '+',
 * the first word of a segment picks a generator or plain hex, and the parts are joined in order.
 * The generators share one 32-bit recurrence whose unsigned arithmetic wraps, so a seed gives the
 * same bytes on any platform.
 */
#include "core/netcrypt/tests/message_inputs.h"

#include <sstream>
#include <stdexcept>

#include "testing/test_vectors.h"

namespace netcrypt_testing {
namespace {

// Bytes lie from first up to first + alphabet - 1, and alphabet must be at least 1 as it is the
// divisor. Seed 1 steps to 1103527590, whose upper half is 16838; with 0 and 256 the first byte is
// 198.
std::vector<std::uint8_t> lcg(std::uint32_t seed, std::size_t count, int first, int alphabet) {
  std::vector<std::uint8_t> out(count);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(first + static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(alphabet)));
  }
  return out;
}

// Takes the count before the seed, the reverse of the text segment's order. Seed 1 picks 16838 %
// 14 = 10, "public".
std::vector<std::uint8_t> words(std::size_t count, std::uint32_t seed) {
  static const char* const list[] = {"the", "signature", "of",  "a",      "file", "key",     "carrier",
                                     "block", "and",     "base", "public", "is",   "checked", "with"};
  std::vector<std::uint8_t> out;
  while (out.size() < count) {
    seed = seed * 1103515245u + 12345u;
    // The 14 must stay equal to the length of the list.
    const std::string word = list[(seed >> 16) % 14];
    out.insert(out.end(), word.begin(), word.end());
    if (seed % 7 == 0) out.push_back('.');
    out.push_back(' ');
  }
  // The last word may be cut in the middle to meet the count exactly.
  out.resize(count);
  return out;
}

}  // namespace

std::vector<std::uint8_t> random_bytes(std::uint32_t seed, std::size_t count) { return lcg(seed, count, 0, 256); }

std::vector<std::uint8_t> message_input(const std::string& spec) {
  std::vector<std::uint8_t> out;
  std::stringstream all(spec);
  std::string segment;
  while (std::getline(all, segment, '+')) {
    std::stringstream fields(segment);
    std::string kind;
    fields >> kind;
    std::vector<std::uint8_t> part;
    if (kind == "text") {
      std::uint32_t seed = 0;
      std::size_t count = 0;
      fields >> seed >> count;
      part = words(count, seed);
    } else if (kind == "random") {
      std::uint32_t seed = 0;
      std::size_t count = 0;
      int first = 0;
      int alphabet = 0;
      fields >> seed >> count >> first >> alphabet;
      part = lcg(seed, count, first, alphabet);
    } else if (kind == "hex") {
      std::string hex;
      fields >> hex;
      part = from_hex(hex);
    } else {
      // An empty segment, as in "a++b", would end here too.
      throw std::invalid_argument("message input: " + segment);
    }
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

}  // namespace netcrypt_testing
