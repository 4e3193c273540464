// Inputs of the compression tests: the generators the golden file names
// (shared with scripts/lz_model.py) and whole streams run through both
// sides.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/test_vectors.h"

namespace lz_testing {

using bytes = std::vector<std::uint8_t>;

// "Random = <seed> <count> <first> <alphabet>": seed = seed * 1103515245 +
// 12345 mod 2^32, then the byte first + (seed >> 16) % alphabet.
bytes lcg_bytes(std::uint32_t seed, int count, int first, int alphabet);

// A record's input: "Input" hex, "Fill = <byte hex> <count>" or "Random".
bytes record_input(const test_vector& record);

// Text-like bytes (words of a few letters), so that matches abound.
bytes sample_text(std::size_t length, std::uint32_t seed);

}  // namespace lz_testing
