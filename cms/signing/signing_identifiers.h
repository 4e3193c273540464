// The fixed object identifiers of the signatures and requests the library
// makes, as length-prefixed OIDs (one length byte, then the contents).
#pragma once

#include <cstdint>

namespace cms {

extern const uint8_t kGost94DigestOid[7];        // 1.2.643.2.2.9
extern const uint8_t kDerNull[2];                // 05 00, the digest algorithm's parameters
extern const uint8_t kGost2001SignatureOid[7];   // 1.2.643.2.2.19 (also the public-key algorithm)
extern const uint8_t kGost94With2001Oid[7];      // 1.2.643.2.2.3, a request's signature algorithm
extern const uint8_t kDataOid[10];               // 1.2.840.113549.1.7.1
extern const uint8_t kCommonNameOid[4];          // 2.5.4.3
extern const uint8_t kSecondTextOid[4];          // 2.5.4.33
extern const uint8_t kOrganizationOid[4];        // 2.5.4.10
extern const uint8_t kKeyIdentifierExtensionOid[8];  // 1.2.643.3.123.3.1
extern const uint8_t kExtensionRequestOid[10];   // 1.2.840.113549.1.9.14

}  // namespace cms
