// CMS EnvelopedData (RFC 5652) with its KeyTransRecipientInfo, and the
// GostR3410-KeyTransport (RFC 4490) a GOST recipient's encryptedKey holds:
// their descriptors and the places of their fields.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// EnvelopedData ::= SEQUENCE { version, originatorInfo [0] IMPLICIT OPTIONAL,
// recipientInfos SET OF RecipientInfo, encryptedContentInfo,
// unprotectedAttrs [1] IMPLICIT OPTIONAL }
extern const Asn1TypeDescriptor kEnvelopedDataDescriptor;
extern const Asn1TypeDescriptor kOriginatorInfoDescriptor;
extern const Asn1TypeDescriptor kEncryptedContentInfoDescriptor;
// CHOICE { ktri, [1] .. [4] kept whole in either form }
extern const Asn1TypeDescriptor kRecipientInfoDescriptor;
extern const Asn1TypeDescriptor kKeyTransDescriptor;
extern const Asn1TypeDescriptor kGostKeyTransportDescriptor;
extern const Asn1TypeDescriptor kGostEncryptedKeyDescriptor;
extern const Asn1TypeDescriptor kGostTransportParametersDescriptor;
extern const Asn1TypeDescriptor kEphemeralPublicKeyDescriptor;  // [0] IMPLICIT SubjectPublicKeyInfo

enum EnvelopedDataField : uint32_t {
  kEnvelopedVersion = 0,
  kOriginatorInfo = 1,
  kRecipientInfos = 2,
  kEncryptedContentInfo = 3,
  kUnprotectedAttrs = 4,
};

// Members of OriginatorInfo: the certificate and revocation sets.
constexpr uint32_t kOriginatorCertificates = 0;
constexpr uint32_t kOriginatorCrls = 1;

// Members of EncryptedContentInfo.
constexpr uint32_t kEncryptedContentType = 0;
constexpr uint32_t kContentEncryptionAlgorithm = 1;
constexpr uint32_t kEncryptedContent = 2;

// RecipientInfo alternatives: KeyTransRecipientInfo, then [1] to [4].
constexpr uint32_t kRecipientKeyTrans = 0;
constexpr uint32_t kRecipientAlternatives = 5;

// KeyTransRecipientInfo: its rid is a SignerIdentifier and its
// keyEncryptionAlgorithm sits where a SignerInfo's digestAlgorithm does.
enum KeyTransField : uint32_t {
  kKeyTransVersion = 0,
  kRid = 1,
  kKeyEncryptionAlgorithm = 2,
  kKeyTransEncryptedKey = 3,
};

// GostR3410-KeyTransport, Gost28147-89-EncryptedKey and
// GostR3410-TransportParameters.
constexpr uint32_t kSessionEncryptedKey = 0;
constexpr uint32_t kTransportParameters = 1;
constexpr uint32_t kSessionKey = 0;
constexpr uint32_t kMaskKey = 1;
constexpr uint32_t kMacKey = 2;
constexpr uint32_t kEncryptionParamSet = 0;
constexpr uint32_t kEphemeralPublicKey = 1;
constexpr uint32_t kUkm = 2;

}  // namespace asn1
