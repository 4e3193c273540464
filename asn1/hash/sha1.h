// SHA-1 (FIPS 180-4).
#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

constexpr std::size_t kSha1Size = 20;

// Data may be null when length is 0; digest receives 20 bytes.
void sha1_digest(const uint8_t* data, std::size_t length, uint8_t digest[kSha1Size]);

}  // namespace asn1
