// Certificates reach the usage reader from any origin: its walk over any
// bytes must neither crash nor read outside them, and every list it gives
// must end in two zeros (or be the one zero of an empty list) and stay
// within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/certusage/cert_usage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  core::CertUsage usage;
  core::read_cert_usage(data, size, &usage);
  for (const std::string& list : usage.lists) {
    const bool ended = list.size() == 1 ? list[0] == '\0' : list.size() >= 3 && list.back() == '\0' &&
                                                                 list[list.size() - 2] == '\0';
    if (!ended || list.size() > core::cert_usage_list_max) std::abort();
  }
  return 0;
}
