// LengthPrefixedOid: one length byte n, then the n contents octets of the
// identifier's DER encoding. Every identifier crosses the interface so.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

inline uint32_t prefixed_oid_size(const uint8_t* oid) { return uint32_t{oid[0]} + 1; }

bool prefixed_oid_equals(const uint8_t* a, const uint8_t* b);
// An OBJECT IDENTIFIER value against a LengthPrefixedOid.
bool oid_value_equals(const uint8_t* oid, const Asn1ScalarValue* value);

// A new OBJECT IDENTIFIER value holding the identifier; null when memory
// runs out.
Asn1ScalarValue* new_oid_value(const uint8_t* oid);
// The value's identifier by the size query (counting the length byte); 32
// when it is too long for one length byte.
int oid_value_to_prefixed(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size);

// The descriptor of a plain OBJECT IDENTIFIER.
extern const Asn1TypeDescriptor kOidDescriptor;

}  // namespace asn1
