/*
 * Holds the descriptor tables that drive the engine's decoding, encoding and freeing of names and
 * GeneralNames. The tables point to one another: a Name leads to the RDNSequence, then to the RDN
 * and to the attribute record with its two members. A value's memory layout follows from its
 * descriptor, so code that indexes records or choices by hand depends on the order of the member
 * arrays.
 */
#include "asn1/names/name_types.h"

#include "asn1/engine/descriptor_rules.h"
#include "asn1/oid/oid_value.h"

namespace asn1 {

namespace {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);
constexpr int32_t kListSize = sizeof(Asn1List);

const Asn1TypeDescriptor kAttributeValue = {0, 0, 0, ASN1_KIND_ANY, -1, kScalarSize, nullptr, 0, nullptr};
// The order fixes the record's slots: 0 is the type, 1 the value. entry_of and new_entry in the
// name exports index them by these numbers.
const Asn1TypeDescriptor* const kAttributeMembers[] = {&kOidDescriptor, &kAttributeValue};
// A list type has one element descriptor that serves for each of its items, hence the member count
// of 1 in the list descriptors.
const Asn1TypeDescriptor* const kRdnElement[] = {&kAttributeTypeAndValueDescriptor};
const Asn1TypeDescriptor* const kRdnSequenceElement[] = {&kRdnDescriptor};
const Asn1TypeDescriptor* const kNameAlternatives[] = {&kRdnSequenceDescriptor};

// Implicitly tagged alternatives of GeneralName.
constexpr Asn1TypeDescriptor tagged(uint8_t constructed, uint8_t flags, uint8_t kind, int32_t tag) {
  return {ASN1_CLASS_CONTEXT, constructed, flags, kind, tag, kScalarSize, nullptr, 0, nullptr};
}

const Asn1TypeDescriptor kOtherNameAlt = tagged(ASN1_CONSTRUCTED, 0, ASN1_KIND_ANY, 0);
const Asn1TypeDescriptor kRfc822Alt = tagged(0, 0, ASN1_KIND_IA5_STRING, 1);
const Asn1TypeDescriptor kDnsAlt = tagged(0, 0, ASN1_KIND_IA5_STRING, 2);
// RFC 5280's ORAddress is constructed; a primitive one is read too, and
// either is kept whole.
const Asn1TypeDescriptor kX400Alt = tagged(0, kFlagEitherForm, ASN1_KIND_ANY, 3);
// Name is itself a CHOICE and has no tag of its own to replace, so its [4] has to be explicit: the
// bytes are A4, a length, then a complete 30 element. The scalar keeps that inner element.
const Asn1TypeDescriptor kDirectoryAlt = tagged(ASN1_CONSTRUCTED, ASN1_FLAG_EXPLICIT, ASN1_KIND_ANY, 4);
const Asn1TypeDescriptor kEdiPartyAlt = tagged(ASN1_CONSTRUCTED, 0, ASN1_KIND_ANY, 5);
const Asn1TypeDescriptor kUriAlt = tagged(0, 0, ASN1_KIND_IA5_STRING, 6);
const Asn1TypeDescriptor kIpAlt = tagged(0, 0, ASN1_KIND_OCTET_STRING, 7);
const Asn1TypeDescriptor kRegisteredIdAlt = tagged(0, 0, ASN1_KIND_OBJECT_IDENTIFIER, 8);

// The position here is the index stored in the choice value and must match both GeneralNameKind
// and the tag number: entry 7 is kIpAddress with tag [7]. A new alternative also needs the count
// of 9 below raised.
const Asn1TypeDescriptor* const kGeneralNameAlternatives[] = {
    &kOtherNameAlt, &kRfc822Alt,   &kDnsAlt, &kX400Alt,        &kDirectoryAlt,
    &kEdiPartyAlt,  &kUriAlt,      &kIpAlt,  &kRegisteredIdAlt,
};
const Asn1TypeDescriptor* const kGeneralNamesElement[] = {&kGeneralNameDescriptor};

}  // namespace

const Asn1TypeDescriptor kAttributeTypeAndValueDescriptor = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*), kAttributeMembers, 2, nullptr};
const Asn1TypeDescriptor kRdnDescriptor = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SET_OF, -1, kListSize,
                                           kRdnElement, 1, nullptr};
const Asn1TypeDescriptor kRdnSequenceDescriptor = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1, kListSize,
                                                   kRdnSequenceElement, 1, nullptr};
const Asn1TypeDescriptor kNameDescriptor = {0, 0, 0, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue),
                                            kNameAlternatives, 1, nullptr};
const Asn1TypeDescriptor kGeneralNameDescriptor = {0, 0, 0, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue),
                                                   kGeneralNameAlternatives, 9, nullptr};
const Asn1TypeDescriptor kGeneralNamesDescriptor = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1, kListSize,
                                                    kGeneralNamesElement, 1, nullptr};

// The list still belongs to the name, so the caller must not free it.
Asn1List* rdn_sequence_of(const Asn1ChoiceValue* name) {
  if (name == nullptr || name->index != 0) return nullptr;
  return static_cast<Asn1List*>(name->value);
}

}  // namespace asn1
