// Descriptors the engine's tests and fuzz target decode and encode with:
// every kind, tagging form and list of the engine, built the way a caller
// builds them.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1_test {

constexpr int32_t kScalarSize = sizeof(Asn1ScalarValue);

constexpr Asn1TypeDescriptor scalar(uint8_t kind, uint8_t flags = 0, const void* default_value = nullptr) {
  return {0, 0, flags, kind, -1, kScalarSize, nullptr, 0, default_value};
}
constexpr Asn1TypeDescriptor tagged(uint8_t kind, int32_t tag, uint8_t flags, uint8_t constructed = 0) {
  return {ASN1_CLASS_CONTEXT, constructed, flags, kind, tag, kScalarSize, nullptr, 0, nullptr};
}
template <uint32_t n>
constexpr Asn1TypeDescriptor sequence(const Asn1TypeDescriptor* const (&members)[n], uint8_t flags = 0,
                                      int32_t tag = -1, uint8_t cls = 0) {
  return {cls, ASN1_CONSTRUCTED, flags, ASN1_KIND_SEQUENCE, tag, static_cast<int32_t>(n * sizeof(void*)), members, n,
          nullptr};
}
constexpr Asn1TypeDescriptor list_of(uint8_t kind, const Asn1TypeDescriptor* const* element, uint8_t flags = 0,
                                     int32_t tag = -1, uint8_t cls = 0) {
  return {cls, ASN1_CONSTRUCTED, flags, kind, tag, sizeof(Asn1List), element, 1, nullptr};
}

inline uint8_t false_byte[] = {0x00};
inline const Asn1ScalarValue kFalse = {ASN1_KIND_BOOLEAN, 1, false_byte};

inline const Asn1TypeDescriptor kBoolean = scalar(ASN1_KIND_BOOLEAN);
inline const Asn1TypeDescriptor kInteger = scalar(ASN1_KIND_INTEGER);
inline const Asn1TypeDescriptor kOctetString = scalar(ASN1_KIND_OCTET_STRING);
inline const Asn1TypeDescriptor kOid = scalar(ASN1_KIND_OBJECT_IDENTIFIER);
inline const Asn1TypeDescriptor kUtf8 = scalar(ASN1_KIND_UTF8_STRING);
inline const Asn1TypeDescriptor kAny = scalar(ASN1_KIND_ANY);
inline const Asn1TypeDescriptor kNull = scalar(ASN1_KIND_NULL);
inline const Asn1TypeDescriptor kBitString = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, sizeof(Asn1BitStringValue),
                                              nullptr, 0, nullptr};

// Extension ::= SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
inline const Asn1TypeDescriptor kCriticalFlag = scalar(ASN1_KIND_BOOLEAN, ASN1_FLAG_OPTIONAL, &kFalse);
inline const Asn1TypeDescriptor* const kExtensionMembers[] = {&kOid, &kCriticalFlag, &kOctetString};
inline const Asn1TypeDescriptor kExtension = sequence(kExtensionMembers);

inline const Asn1TypeDescriptor* const kIntegerElement[] = {&kInteger};
inline const Asn1TypeDescriptor* const kAnyElement[] = {&kAny};
inline const Asn1TypeDescriptor* const kOctetElement[] = {&kOctetString};
inline const Asn1TypeDescriptor* const kExtensionElement[] = {&kExtension};
inline const Asn1TypeDescriptor kIntegers = list_of(ASN1_KIND_SEQUENCE_OF, kIntegerElement);
inline const Asn1TypeDescriptor kAnySet = list_of(ASN1_KIND_SET_OF, kAnyElement);
inline const Asn1TypeDescriptor kExtensions = list_of(ASN1_KIND_SEQUENCE_OF, kExtensionElement);

// [0] EXPLICIT INTEGER; [40] IMPLICIT OCTET STRING.
inline const Asn1TypeDescriptor kExplicitInteger = tagged(ASN1_KIND_INTEGER, 0, ASN1_FLAG_EXPLICIT);
inline const Asn1TypeDescriptor kTag40 = tagged(ASN1_KIND_OCTET_STRING, 40, 0);

// CHOICE { INTEGER, [0] EXPLICIT OCTET STRING, [1] IMPLICIT BOOLEAN, UTF8String }
inline const Asn1TypeDescriptor kExplicitOctets = tagged(ASN1_KIND_OCTET_STRING, 0, ASN1_FLAG_EXPLICIT);
inline const Asn1TypeDescriptor kImplicitBoolean = tagged(ASN1_KIND_BOOLEAN, 1, 0);
inline const Asn1TypeDescriptor* const kChoiceAlternatives[] = {&kInteger, &kExplicitOctets, &kImplicitBoolean,
                                                               &kUtf8};
inline const Asn1TypeDescriptor kChoice = {0, 0, 0, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue),
                                           kChoiceAlternatives, 4, nullptr};

// A record with every member form:
// SEQUENCE { version [0] EXPLICIT INTEGER DEFAULT 0, serial INTEGER, choice CHOICE,
//            anys SEQUENCE OF ANY, bits BIT STRING, extra [1] IMPLICIT OCTET STRING OPTIONAL,
//            set [2] EXPLICIT SET OF OCTET STRING OPTIONAL, extensions [3] EXPLICIT Extensions OPTIONAL }
inline uint8_t zero_byte[] = {0x00};
inline const Asn1ScalarValue kZero = {ASN1_KIND_INTEGER, 1, zero_byte};
inline const Asn1TypeDescriptor kVersion = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL,
                                            ASN1_KIND_INTEGER, 0, kScalarSize, nullptr, 0, &kZero};
inline const Asn1TypeDescriptor kAnyList = list_of(ASN1_KIND_SEQUENCE_OF, kAnyElement);
inline const Asn1TypeDescriptor kExtra = tagged(ASN1_KIND_OCTET_STRING, 1, ASN1_FLAG_OPTIONAL);
inline const Asn1TypeDescriptor kTaggedSet =
    list_of(ASN1_KIND_SET_OF, kOctetElement, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL, 2, ASN1_CLASS_CONTEXT);
inline const Asn1TypeDescriptor kTaggedExtensions =
    list_of(ASN1_KIND_SEQUENCE_OF, kExtensionElement, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL, 3, ASN1_CLASS_CONTEXT);
inline const Asn1TypeDescriptor* const kRecordMembers[] = {&kVersion, &kInteger,  &kChoice,   &kAnyList,
                                                          &kBitString, &kExtra, &kTaggedSet, &kTaggedExtensions};
inline const Asn1TypeDescriptor kRecord = sequence(kRecordMembers);

// Every descriptor above, for walks over all of them.
inline const Asn1TypeDescriptor* const kAllDescriptors[] = {
    &kBoolean, &kInteger,  &kOctetString,     &kOid,   &kUtf8,   &kAny,    &kBitString, &kExtension,
    &kIntegers, &kAnySet, &kExtensions, &kExplicitInteger, &kTag40, &kChoice, &kRecord};

}  // namespace asn1_test
