// What an X.509 certificate says its key may be used for, read by a DER
// walk of its own: the subject's signature tool (1.2.643.100.111), the
// issuer's signature tools (1.2.643.100.112) and the certificate policies
// (2.5.29.32: their identifiers, dotted, and their texts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// A list: each text followed by a zero, then one more zero; at most this
// many bytes in all. A text that would not fit is left out.
constexpr std::size_t cert_usage_list_max = 200;

struct CertUsage {
  enum { subject_tool, issuer_tools, policies, list_count };
  std::string lists[list_count];
};

// False when the DER cannot be walked (see der_walk) or an identifier in a
// list cannot be read.
bool read_cert_usage(const std::uint8_t* der, std::size_t length, CertUsage* out);

}  // namespace core
