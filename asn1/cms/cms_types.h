// CMS (RFC 5652) structures: ContentInfo, SignedData, SignerInfo and the
// Attribute records of attribute lists, their descriptors and the places of
// their fields.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// ContentInfo ::= SEQUENCE { contentType, content [0] EXPLICIT ANY OPTIONAL }
extern const Asn1TypeDescriptor kContentInfoDescriptor;
// SignedData ::= SEQUENCE { version, digestAlgorithms, encapContentInfo,
// certificates [0] IMPLICIT OPTIONAL, crls [1] IMPLICIT OPTIONAL, signerInfos }
extern const Asn1TypeDescriptor kSignedDataDescriptor;
extern const Asn1TypeDescriptor kEncapContentInfoDescriptor;
extern const Asn1TypeDescriptor kSignerInfoDescriptor;
extern const Asn1TypeDescriptor kSignerIdentifierDescriptor;  // CHOICE
extern const Asn1TypeDescriptor kIssuerAndSerialNumberDescriptor;
extern const Asn1TypeDescriptor kSubjectKeyIdentifierDescriptor;  // [0] IMPLICIT OCTET STRING
extern const Asn1TypeDescriptor kSignedAttributesDescriptor;      // [0] IMPLICIT SET OF Attribute, OPTIONAL
// Attribute ::= SEQUENCE { attrType, attrValues SET OF ANY }
extern const Asn1TypeDescriptor kAttributeDescriptor;
extern const Asn1TypeDescriptor kAttributeValuesDescriptor;  // SET OF ANY
// SET OF Attribute: a standalone attribute list, and the list every
// attribute slot holds whatever its tag.
extern const Asn1TypeDescriptor kAttributesDescriptor;
extern const Asn1TypeDescriptor kAnyDescriptor;
extern const Asn1TypeDescriptor kCmsOctetStringDescriptor;
extern const Asn1TypeDescriptor kCmsIntegerDescriptor;

constexpr uint32_t kContentType = 0;
constexpr uint32_t kContent = 1;

enum SignedDataField : uint32_t {
  kSignedDataVersion = 0,
  kDigestAlgorithms = 1,
  kEncapContentInfo = 2,
  kCertificates = 3,
  kCrls = 4,
  kSignerInfos = 5,
};

constexpr uint32_t kEContentType = 0;
constexpr uint32_t kEContent = 1;

enum SignerInfoField : uint32_t {
  kSignerVersion = 0,
  kSid = 1,
  kSignerDigestAlgorithm = 2,
  kSignedAttrs = 3,
  kSignatureAlgorithm = 4,
  kSignature = 5,
  kUnsignedAttrs = 6,
};

// Alternatives of SignerIdentifier, and the members of IssuerAndSerialNumber.
constexpr uint32_t kSidIssuerAndSerial = 0;
constexpr uint32_t kSidKeyIdentifier = 1;
constexpr uint32_t kIsnIssuer = 0;
constexpr uint32_t kIsnSerial = 1;

constexpr uint32_t kAttrType = 0;
constexpr uint32_t kAttrValues = 1;

}  // namespace asn1
