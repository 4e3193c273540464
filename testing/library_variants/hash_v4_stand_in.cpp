// The second hashing form some cores offer (cr_hash_calc_v4), which the
// suite's builds do not have. This stand-in hashes every byte XOR 0x5A,
// so that its digest differs from cr_hash_calc's and a test can tell
// which of the two a stored value was made with.
#include <cstdint>
#include <vector>

#include "core/cr_api.h"

#ifdef _WIN32
#define STAND_IN extern "C"
#else
#define STAND_IN extern "C" __attribute__((visibility("default")))
#endif

STAND_IN cr_result cr_hash_calc_v4(cr_handle hash, const void* data, int length) {
  if (length < 0 || (data == nullptr && length != 0)) return cr_hash_calc(hash, data, length);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> flipped(bytes, bytes + length);
  for (std::uint8_t& b : flipped) b ^= 0x5A;
  return cr_hash_calc(hash, flipped.data(), length);
}
