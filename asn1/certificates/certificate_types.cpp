/*
 * Describes the X.509 certificate to the generic engine as tables, so that encoding, decoding,
 * copying and freeing need no code of their own for it. Small descriptors for the members are
 * gathered into pointer arrays, and the arrays into sequences, up to the whole certificate. A
 * decoded sequence is an array of pointers in the same order, which is why the other certificate
 * sources reach fields by index.
 */
#include "asn1/certificates/certificate_types.h"

#include "asn1/certificates/signed_record.h"
#include "asn1/engine/descriptor_builders.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/time/library_time.h"

namespace asn1 {

namespace {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);
constexpr int32_t kBitsSize = sizeof(Asn1BitStringValue);

const uint8_t kZero[] = {0};
// version DEFAULT v1 (0).
const Asn1ScalarValue kVersionDefault = {ASN1_KIND_INTEGER, 1, const_cast<uint8_t*>(kZero)};

// The version is wrapped in an explicit [0] tag and falls back to the default above. DER leaves a
// default value out, so a v1 certificate carries no version element.
const Asn1TypeDescriptor kVersion = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL,
                                     ASN1_KIND_INTEGER, 0, kScalarSize, nullptr, 0, &kVersionDefault};
// The -1 stands where tagged members have their context number: this one keeps its universal tag.
const Asn1TypeDescriptor kInteger = {0, 0, 0, ASN1_KIND_INTEGER, -1, kScalarSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kBitString = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, kBitsSize, nullptr, 0, nullptr};
// Without the explicit flag that kVersion has, tag [1] replaces the BIT STRING tag and does not
// wrap it.
const Asn1TypeDescriptor kIssuerUniqueId = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_BIT_STRING, 1,
                                            kBitsSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kSubjectUniqueId = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_BIT_STRING, 2,
                                             kBitsSize, nullptr, 0, nullptr};
const Asn1TypeDescriptor kExtensions = explicit_extensions(3);

const Asn1TypeDescriptor* const kValidityMembers[] = {&kTimeDescriptor, &kTimeDescriptor};
const Asn1TypeDescriptor* const kSpkiMembers[] = {&kAlgorithmIdentifierDescriptor, &kBitString};
// The order is that of the encoding and must also agree with the kTbs index constants. Moving or
// inserting a member shifts the fields that the getters and setters touch.
const Asn1TypeDescriptor* const kTbsMembers[] = {
    &kVersion,          &kInteger, &kAlgorithmIdentifierDescriptor, &kNameDescriptor,  &kValidityDescriptor,
    &kNameDescriptor,   &kSubjectPublicKeyInfoDescriptor,           &kIssuerUniqueId, &kSubjectUniqueId,
    &kExtensions,
};
const Asn1TypeDescriptor* const kCertificateMembers[] = {&kTbsCertificateDescriptor, &kAlgorithmIdentifierDescriptor,
                                                         &kBitString};

}  // namespace

const Asn1TypeDescriptor kValidityDescriptor = sequence(kValidityMembers, 2);
const Asn1TypeDescriptor kSubjectPublicKeyInfoDescriptor = sequence(kSpkiMembers, 2);
// The count is written by hand and must follow the array: 10 members, with the name descriptor
// used twice, for issuer and subject.
const Asn1TypeDescriptor kTbsCertificateDescriptor = sequence(kTbsMembers, 10);
const Asn1TypeDescriptor kCertificateDescriptor = sequence(kCertificateMembers, 3);
const Asn1TypeDescriptor kPublicKeyOctetsDescriptor = {0, 0, 0, ASN1_KIND_OCTET_STRING, -1, kScalarSize, nullptr, 0,
                                                       nullptr};

// Takes an untyped pointer and relies on the body being reached in the same way in each signed
// record. Callers test for null before they index the result.
void** tbs_certificate_of(const void* certificate) { return signed_body_of(certificate); }

}  // namespace asn1
