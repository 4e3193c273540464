// X.509 certificates (RFC 5280): their descriptors and the places of their
// fields. A Certificate handle is the record { tbsCertificate,
// signatureAlgorithm, signatureValue }; the records of CRLs and PKCS#10
// requests share that outline (signed_record.h).
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kCertificateDescriptor;
extern const Asn1TypeDescriptor kTbsCertificateDescriptor;
extern const Asn1TypeDescriptor kValidityDescriptor;
extern const Asn1TypeDescriptor kSubjectPublicKeyInfoDescriptor;
extern const Asn1TypeDescriptor kPublicKeyOctetsDescriptor;  // OCTET STRING

// Members of TBSCertificate.
enum TbsCertificateField : uint32_t {
  kTbsVersion = 0,
  kTbsSerialNumber = 1,
  kTbsSignature = 2,
  kTbsIssuer = 3,
  kTbsValidity = 4,
  kTbsSubject = 5,
  kTbsSubjectPublicKeyInfo = 6,
  kTbsIssuerUniqueId = 7,
  kTbsSubjectUniqueId = 8,
  kTbsExtensions = 9,
};

// Members of Validity and of SubjectPublicKeyInfo.
constexpr uint32_t kNotBefore = 0;
constexpr uint32_t kNotAfter = 1;
constexpr uint32_t kSpkiAlgorithm = 0;
constexpr uint32_t kSpkiPublicKey = 1;

// The member slots of a certificate's tbsCertificate; null for a missing
// certificate or record.
void** tbs_certificate_of(const void* certificate);

}  // namespace asn1
