// Certificate revocation lists (RFC 5280): their descriptors and the places
// of their fields. A CRL handle is the record { tbsCertList,
// signatureAlgorithm, signatureValue } (signed_record.h).
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kCertificateListDescriptor;
extern const Asn1TypeDescriptor kTbsCertListDescriptor;
extern const Asn1TypeDescriptor kRevokedCertificatesDescriptor;
extern const Asn1TypeDescriptor kRevokedEntryDescriptor;
extern const Asn1TypeDescriptor kOptionalTimeDescriptor;

// Members of TBSCertList.
enum TbsCertListField : uint32_t {
  kCrlVersion = 0,
  kCrlSignature = 1,
  kCrlIssuer = 2,
  kCrlThisUpdate = 3,
  kCrlNextUpdate = 4,
  kCrlRevoked = 5,
  kCrlExtensions = 6,
};

// Members of a revoked entry.
enum RevokedEntryField : uint32_t {
  kEntrySerial = 0,
  kEntryDate = 1,
  kEntryExtensions = 2,
};

}  // namespace asn1
