/*
 * Lays out EnvelopedData and the GOST key transport as constant descriptor tables for the engine.
 * Two separate trees are built: one starts at EnvelopedData and runs through the recipient list to
 * KeyTransRecipientInfo, the other starts at kGostKeyTransportDescriptor. They do not refer to
 * each other, as encryptedKey is a plain OCTET STRING whose bytes are decoded on their own with
 * the second tree. Member order fixes the slot numbers that the exports use, so it must follow the
 * constants in the header.
 */
#include "asn1/cms/enveloped_types.h"

#include "asn1/cms/cms_types.h"
#include "asn1/engine/descriptor_builders.h"
#include "asn1/engine/descriptor_rules.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/oid/oid_value.h"

namespace asn1 {

namespace {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);

constexpr Asn1TypeDescriptor octets(uint8_t cls, uint8_t flags, int32_t tag) {
  return {cls, 0, flags, ASN1_KIND_OCTET_STRING, tag, kScalarSize, nullptr, 0, nullptr};
}
// RFC 5652 declares the other recipient kinds constructed, the ASN.1 of
// their tags primitive: either form is read and kept whole.
constexpr Asn1TypeDescriptor other_recipient(int32_t tag) {
  // ANY keeps the complete element, header included, and the flag lets both 0xA2 and 0x82 stand
  // for [2].
  return {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, kFlagEitherForm, ASN1_KIND_ANY, tag, kScalarSize, nullptr, 0, nullptr};
}

const Asn1TypeDescriptor* const kAnyElement[] = {&kAnyDescriptor};
const Asn1TypeDescriptor* const kAttributeElement[] = {&kAttributeDescriptor};
const Asn1TypeDescriptor* const kRecipientElement[] = {&kRecipientInfoDescriptor};

const Asn1TypeDescriptor kCertificateSet = tagged_set_of(0, kAnyElement);
const Asn1TypeDescriptor kRevocationSet = tagged_set_of(1, kAnyElement);
// This name, like kEncryptedContent and kMaskKey below, hides the header's field index inside the
// unnamed namespace, so the member arrays take descriptor addresses.
const Asn1TypeDescriptor kRecipientInfos = set_of(kRecipientElement);
const Asn1TypeDescriptor kUnprotectedAttributes = tagged_set_of(1, kAttributeElement);
const Asn1TypeDescriptor kEncryptedContent = octets(ASN1_CLASS_CONTEXT, ASN1_FLAG_OPTIONAL, 0);
// The mask sits between two untagged OCTET STRINGs; its own [0] tag shows whether it is present,
// or the MAC could be taken for it.
const Asn1TypeDescriptor kMaskKey = octets(ASN1_CLASS_CONTEXT, ASN1_FLAG_OPTIONAL, 0);
const Asn1TypeDescriptor kBitString = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, sizeof(Asn1BitStringValue), nullptr, 0,
                                       nullptr};

const Asn1TypeDescriptor kOtherRecipient1 = other_recipient(1);
const Asn1TypeDescriptor kOtherRecipient2 = other_recipient(2);
const Asn1TypeDescriptor kOtherRecipient3 = other_recipient(3);
const Asn1TypeDescriptor kOtherRecipient4 = other_recipient(4);
// The position is the choice index, and tag [n] stands at position n. KeyTransRecipientInfo comes
// as an untagged SEQUENCE, so it cannot clash with the context tags. A new entry also needs
// kRecipientAlternatives raised, which the CHOICE descriptor uses as its count.
const Asn1TypeDescriptor* const kRecipientAlternativeList[] = {
    &kKeyTransDescriptor, &kOtherRecipient1, &kOtherRecipient2, &kOtherRecipient3, &kOtherRecipient4,
};

const Asn1TypeDescriptor* const kOriginatorMembers[] = {&kCertificateSet, &kRevocationSet};
const Asn1TypeDescriptor* const kEncryptedContentInfoMembers[] = {&kOidDescriptor, &kAlgorithmIdentifierDescriptor,
                                                                  &kEncryptedContent};
const Asn1TypeDescriptor* const kEnvelopedDataMembers[] = {
    &kCmsIntegerDescriptor, &kOriginatorInfoDescriptor,        &kRecipientInfos,
    &kEncryptedContentInfoDescriptor, &kUnprotectedAttributes,
};
const Asn1TypeDescriptor* const kKeyTransMembers[] = {&kCmsIntegerDescriptor, &kSignerIdentifierDescriptor,
                                                      &kAlgorithmIdentifierDescriptor, &kCmsOctetStringDescriptor};
const Asn1TypeDescriptor* const kEncryptedKeyMembers[] = {&kCmsOctetStringDescriptor, &kMaskKey,
                                                          &kCmsOctetStringDescriptor};
const Asn1TypeDescriptor* const kSpkiMembers[] = {&kAlgorithmIdentifierDescriptor, &kBitString};
const Asn1TypeDescriptor* const kTransportParametersMembers[] = {&kOidDescriptor, &kEphemeralPublicKeyDescriptor,
                                                                 &kCmsOctetStringDescriptor};
const Asn1TypeDescriptor* const kKeyTransportMembers[] = {&kGostEncryptedKeyDescriptor,
                                                          &kGostTransportParametersDescriptor};

}  // namespace

const Asn1TypeDescriptor kOriginatorInfoDescriptor = tagged_sequence(0, kOriginatorMembers, 2);
const Asn1TypeDescriptor kEncryptedContentInfoDescriptor = sequence(kEncryptedContentInfoMembers, 3);
const Asn1TypeDescriptor kRecipientInfoDescriptor = {
    0, 0, 0, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue), kRecipientAlternativeList, kRecipientAlternatives,
    nullptr};
const Asn1TypeDescriptor kEnvelopedDataDescriptor = sequence(kEnvelopedDataMembers, 5);
const Asn1TypeDescriptor kKeyTransDescriptor = sequence(kKeyTransMembers, 4);
const Asn1TypeDescriptor kGostEncryptedKeyDescriptor = sequence(kEncryptedKeyMembers, 3);
// This key and the transport parameters around it both carry [0], without conflict, because the
// tags occur at different nesting levels.
const Asn1TypeDescriptor kEphemeralPublicKeyDescriptor = tagged_sequence(0, kSpkiMembers, 2);
const Asn1TypeDescriptor kGostTransportParametersDescriptor = tagged_sequence(0, kTransportParametersMembers, 3);
const Asn1TypeDescriptor kGostKeyTransportDescriptor = sequence(kKeyTransportMembers, 2);

}  // namespace asn1
