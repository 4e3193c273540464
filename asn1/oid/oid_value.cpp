/*
 * Moves identifiers between the LengthPrefixedOid form and the engine's scalar values. The prefix
 * byte becomes the value's length and back, which caps the way out at 255 bytes.
 */
#include "asn1/oid/oid_value.h"

#include <cstring>

#include "asn1/asn1_result.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"

namespace asn1 {

const Asn1TypeDescriptor kOidDescriptor = {0, 0, 0, ASN1_KIND_OBJECT_IDENTIFIER, -1, sizeof(Asn1ScalarValue),
                                           nullptr, 0, nullptr};

// The length byte is compared first, which keeps memcmp within both identifiers.
bool prefixed_oid_equals(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

bool oid_value_equals(const uint8_t* oid, const Asn1ScalarValue* value) {
  // An empty value may have no bytes pointer, so memcmp is skipped for length 0.
  return value->length == oid[0] && (oid[0] == 0 || std::memcmp(value->bytes, oid + 1, oid[0]) == 0);
}

Asn1ScalarValue* new_oid_value(const uint8_t* oid) {
  return new_scalar(ASN1_KIND_OBJECT_IDENTIFIER, oid + 1, oid[0]);
}

int oid_value_to_prefixed(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  if (value->length > 255) return ASN1_ERR_PARAM;
  bool write;
  // The sum is made in size_t and includes the length byte.
  const int result = size_query_check(value->length + std::size_t{1}, out, size, &write);
  if (write) {
    out[0] = static_cast<uint8_t>(value->length);
    if (value->length != 0) std::memmove(out + 1, value->bytes, value->length);
  }
  return result;
}

}  // namespace asn1
