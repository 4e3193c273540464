/*
 * Builds the constant descriptor tables by which the engine decodes, encodes and frees CMS values.
 * A container descriptor points to an array of member descriptors, and those lead on to scalars,
 * sets or further containers, so the one for SignedData reaches down to the single attribute
 * value. Array positions are also the slot numbers in a record, so they must agree with the field
 * constants in the header.
 */
#include "asn1/cms/cms_types.h"

#include "asn1/engine/descriptor_builders.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/oid/oid_value.h"

namespace asn1 {

namespace {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);

// The content is wrapped in an explicit [0] header, and ANY keeps the element inside as it is,
// whatever the content type.
const Asn1TypeDescriptor kContentAny = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL,
                                        ASN1_KIND_ANY, 0, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kEContent = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL,
                                      ASN1_KIND_OCTET_STRING, 0, kScalarSize, nullptr, 0, nullptr};

const Asn1TypeDescriptor* const kAnyElement[] = {&kAnyDescriptor};
const Asn1TypeDescriptor* const kAlgorithmElement[] = {&kAlgorithmIdentifierDescriptor};
const Asn1TypeDescriptor* const kAttributeElement[] = {&kAttributeDescriptor};
const Asn1TypeDescriptor* const kSignerInfoElement[] = {&kSignerInfoDescriptor};

// Inside this unnamed namespace the name hides the header's field index kDigestAlgorithms, so the
// member array below takes the descriptor's address. kSignerInfos and kEContent work the same way.
const Asn1TypeDescriptor kDigestAlgorithms = set_of(kAlgorithmElement);
// Tags [0] and [1] tell the two sets apart, which matters because either may be missing from the
// encoding.
const Asn1TypeDescriptor kCertificateSet = tagged_set_of(0, kAnyElement);
const Asn1TypeDescriptor kRevocationSet = tagged_set_of(1, kAnyElement);
const Asn1TypeDescriptor kSignerInfos = set_of(kSignerInfoElement);
const Asn1TypeDescriptor kUnsignedAttributes = tagged_set_of(1, kAttributeElement);

const Asn1TypeDescriptor* const kContentInfoMembers[] = {&kOidDescriptor, &kContentAny};
const Asn1TypeDescriptor* const kEncapMembers[] = {&kOidDescriptor, &kEContent};
const Asn1TypeDescriptor* const kSignedDataMembers[] = {
    &kCmsIntegerDescriptor, &kDigestAlgorithms, &kEncapContentInfoDescriptor,
    &kCertificateSet,       &kRevocationSet,    &kSignerInfos,
};
const Asn1TypeDescriptor* const kIsnMembers[] = {&kNameDescriptor, &kCmsIntegerDescriptor};
// The position is the index stored in the choice value: 0 for issuer and serial number, 1 for the
// key identifier.
const Asn1TypeDescriptor* const kSidAlternatives[] = {&kIssuerAndSerialNumberDescriptor,
                                                      &kSubjectKeyIdentifierDescriptor};
// The algorithm descriptor stands twice, at 2 for the digest and at 4 for the signature; only the
// slot tells them apart.
const Asn1TypeDescriptor* const kSignerInfoMembers[] = {
    &kCmsIntegerDescriptor,          &kSignerIdentifierDescriptor, &kAlgorithmIdentifierDescriptor,
    &kSignedAttributesDescriptor,    &kAlgorithmIdentifierDescriptor, &kCmsOctetStringDescriptor,
    &kUnsignedAttributes,
};
const Asn1TypeDescriptor* const kAttributeMembers[] = {&kOidDescriptor, &kAttributeValuesDescriptor};

}  // namespace

const Asn1TypeDescriptor kAnyDescriptor = {0, 0, 0, ASN1_KIND_ANY, -1, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kCmsOctetStringDescriptor = {0, 0, 0, ASN1_KIND_OCTET_STRING, -1, kScalarSize,
                                                      nullptr, 0, nullptr};
const Asn1TypeDescriptor kCmsIntegerDescriptor = {0, 0, 0, ASN1_KIND_INTEGER, -1, kScalarSize, nullptr, 0, nullptr};

const Asn1TypeDescriptor kContentInfoDescriptor = sequence(kContentInfoMembers, 2);
const Asn1TypeDescriptor kEncapContentInfoDescriptor = sequence(kEncapMembers, 2);
// The count must match the array's length, here 6 for slots 0 to 5.
const Asn1TypeDescriptor kSignedDataDescriptor = sequence(kSignedDataMembers, 6);
const Asn1TypeDescriptor kIssuerAndSerialNumberDescriptor = sequence(kIsnMembers, 2);
const Asn1TypeDescriptor kSubjectKeyIdentifierDescriptor = {
    ASN1_CLASS_CONTEXT, 0, 0, ASN1_KIND_OCTET_STRING, 0, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kSignerIdentifierDescriptor = {
    0, 0, 0, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue), kSidAlternatives, 2, nullptr};
const Asn1TypeDescriptor kSignedAttributesDescriptor = tagged_set_of(0, kAttributeElement);
const Asn1TypeDescriptor kSignerInfoDescriptor = sequence(kSignerInfoMembers, 7);
const Asn1TypeDescriptor kAttributeValuesDescriptor = set_of(kAnyElement);
const Asn1TypeDescriptor kAttributeDescriptor = sequence(kAttributeMembers, 2);
const Asn1TypeDescriptor kAttributesDescriptor = set_of(kAttributeElement);

}  // namespace asn1
