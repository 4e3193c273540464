/*
 * Builds the constant descriptor tables by which the decoder reads a CRL and lays out its record
 * tree. Each record table lists its members in encoding order, and a member's position is also its
 * slot in the decoded record, so these orders and the header's enums must change together. The
 * tables refer to one another by address, so one may name a descriptor defined further down.
 */
#include "asn1/crl/crl_types.h"

#include "asn1/engine/descriptor_builders.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/time/library_time.h"

namespace asn1 {

namespace {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);

const Asn1TypeDescriptor kVersion = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_INTEGER, -1, kScalarSize, nullptr, 0,
                                     nullptr};
const Asn1TypeDescriptor kInteger = {0, 0, 0, ASN1_KIND_INTEGER, -1, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kBitString = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, sizeof(Asn1BitStringValue), nullptr, 0,
                                       nullptr};
const Asn1TypeDescriptor kUtcTime = {0, 0, 0, ASN1_KIND_UTC_TIME, -1, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kGeneralizedTime = {0, 0, 0, ASN1_KIND_GENERALIZED_TIME, -1, kScalarSize, nullptr, 0,
                                             nullptr};
// The position becomes the index of the decoded Asn1ChoiceValue: 0 for UTCTime, 1 for
// GeneralizedTime.
const Asn1TypeDescriptor* const kTimeAlternatives[] = {&kUtcTime, &kGeneralizedTime};

const Asn1TypeDescriptor kCrlExtensionsField = explicit_extensions(0);

const Asn1TypeDescriptor* const kEntryMembers[] = {&kInteger, &kTimeDescriptor, &kOptionalExtensionsDescriptor};
const Asn1TypeDescriptor* const kRevokedElement[] = {&kRevokedEntryDescriptor};
// An optional member that is absent leaves its slot null and does not shift the later ones: the
// revoked list stays at slot 5 in a CRL without nextUpdate.
const Asn1TypeDescriptor* const kTbsMembers[] = {
    &kVersion,       &kAlgorithmIdentifierDescriptor, &kNameDescriptor,     &kTimeDescriptor,
    &kOptionalTimeDescriptor, &kRevokedCertificatesDescriptor, &kCrlExtensionsField,
};
const Asn1TypeDescriptor* const kCertificateListMembers[] = {&kTbsCertListDescriptor, &kAlgorithmIdentifierDescriptor,
                                                             &kBitString};

}  // namespace

// Time ::= CHOICE { UTCTime, GeneralizedTime }, OPTIONAL: nextUpdate.
const Asn1TypeDescriptor kOptionalTimeDescriptor = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_CHOICE, -1,
                                                    sizeof(Asn1ChoiceValue), kTimeAlternatives, 2, nullptr};
// The count must equal the array's length, as it also sets the record size: 3 pointers, 24 bytes
// where a pointer takes 8.
const Asn1TypeDescriptor kRevokedEntryDescriptor = sequence(kEntryMembers, 3);
const Asn1TypeDescriptor kRevokedCertificatesDescriptor = {0, ASN1_CONSTRUCTED, ASN1_FLAG_OPTIONAL,
                                                           ASN1_KIND_SEQUENCE_OF, -1, sizeof(Asn1List),
                                                           kRevokedElement, 1, nullptr};
const Asn1TypeDescriptor kTbsCertListDescriptor = sequence(kTbsMembers, 7);
const Asn1TypeDescriptor kCertificateListDescriptor = sequence(kCertificateListMembers, 3);

}  // namespace asn1
