// INTEGER contents: big-endian two's complement as stored, handed to callers
// little-endian or as 32-bit numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace asn1 {

// The shortest two's-complement contents for little-endian bytes (at least
// one).
std::vector<uint8_t> integer_contents_from_le(const uint8_t* little_endian, std::size_t length);
std::vector<uint8_t> integer_contents_from_int32(int32_t number);

// Non-empty and without a redundant leading 0x00 or 0xFF.
bool integer_contents_valid(const uint8_t* bytes, std::size_t length);

}  // namespace asn1
