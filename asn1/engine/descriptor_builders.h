// Descriptors of records and lists built at compile time, for the tables
// of the structures the library reads and writes.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// SEQUENCE of `count` members.
constexpr Asn1TypeDescriptor sequence(const Asn1TypeDescriptor* const* members, uint32_t count) {
  return {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, static_cast<int32_t>(count * sizeof(void*)), members, count,
          nullptr};
}

// [tag] IMPLICIT SEQUENCE, OPTIONAL.
constexpr Asn1TypeDescriptor tagged_sequence(int32_t tag, const Asn1TypeDescriptor* const* members, uint32_t count) {
  return {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, ASN1_FLAG_OPTIONAL, ASN1_KIND_SEQUENCE, tag,
          static_cast<int32_t>(count * sizeof(void*)), members, count, nullptr};
}

// SET OF one element.
constexpr Asn1TypeDescriptor set_of(const Asn1TypeDescriptor* const* element) {
  return {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SET_OF, -1, static_cast<int32_t>(sizeof(Asn1List)), element, 1, nullptr};
}

// [tag] IMPLICIT SET OF element, OPTIONAL.
constexpr Asn1TypeDescriptor tagged_set_of(int32_t tag, const Asn1TypeDescriptor* const* element) {
  return {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, ASN1_FLAG_OPTIONAL, ASN1_KIND_SET_OF, tag,
          static_cast<int32_t>(sizeof(Asn1List)), element, 1, nullptr};
}

}  // namespace asn1
