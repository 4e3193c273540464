// The fixed object identifiers of the signatures and requests the library
// makes, as length-prefixed OIDs (one length byte, then the contents).
#pragma once

#include <cstdint>

#include "asn1/certificate_request/certificate_request.h"

namespace cms {

extern const uint8_t kGost94DigestOid[7];        // 1.2.643.2.2.9
extern const uint8_t kDerNull[2];                // 05 00, the digest algorithm's parameters
extern const uint8_t kDataOid[10];               // 1.2.840.113549.1.7.1
// 1.2.643.2.2.19 (the signature and public-key algorithm) and
// 1.2.840.113549.1.9.14, as the requests have them.
using certificate_request::kExtensionRequestOid;
using certificate_request::kGost2001SignatureOid;

}  // namespace cms
