// Field access that the CMS exports share: the member slots of a record,
// INTEGER versions, OBJECT IDENTIFIER and byte fields read by the size query
// and replaced by copies.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

inline void** record_slots(const void* record) { return static_cast<void**>(const_cast<void*>(record)); }

// The INTEGER in the slot as a 32-bit number: 311 when absent.
int get_version_field(void* const* slot, int* version);
// The slot holds the number's INTEGER (made when absent).
int set_version_field(void** slot, int version);

// The identifier in the slot by the size query: 311 when absent.
int get_oid_field(void* const* slot, uint8_t* out, uint32_t* size);
int set_oid_field(void** slot, const uint8_t* oid);

// The scalar's bytes by the size query: 311 when absent.
int get_bytes_field(void* const* slot, uint8_t* out, uint32_t* size);
// The slot holds a new scalar of the kind with a copy of the bytes.
int set_bytes_field(void** slot, int32_t kind, const uint8_t* bytes, uint32_t length);

// The record of an OPTIONAL or mandatory SEQUENCE in the slot, made empty
// when absent; null when memory runs out.
void** record_in_slot(void** slot, const Asn1TypeDescriptor* d);

// Encodes by the size query, with out-of-memory answered as 1.
int encode_checked(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t* size);
// Decodes DER (or BER) with out-of-memory answered as 1.
int decode_checked(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* d, void** value);

}  // namespace asn1
