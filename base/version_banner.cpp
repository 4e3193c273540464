/*
 * Hands a banner string to a caller that may first ask how much room it needs.
 */
#include "base/version_banner.h"

#include <cstring>

int copy_version_banner(const char* banner, char* out, std::uint32_t* size) {
  if (out == nullptr || size == nullptr) return 32;
  const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(banner));
  // A 5-character banner needs 6: a caller passing 5 gets 49 with 6 stored and nothing copied.
  if (*size < length + 1) {
    *size = length + 1;
    return 49;
  }
  std::memcpy(out, banner, length + 1);
  *size = length;
  return 0;
}
