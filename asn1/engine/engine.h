// The generic engine: every typed function of the library names a
// descriptor and forwards here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/engine/node_arena.h"

namespace asn1 {

// DER of the value: the first pass adds up lengths, the second writes into
// a buffer of exactly that size (the process heap; null out: the length
// only). 311 for a missing mandatory member or a CHOICE without value, 32
// for an encoding over 4 GiB - 1.
int encode_value(const void* value, const Asn1TypeDescriptor* d, uint8_t** out, uint32_t* length);
// The same into a vector.
int encode_to_vector(const void* value, const Asn1TypeDescriptor* d, std::vector<uint8_t>* out);
// The same by the size query into the caller's buffer (the typed Encode
// functions).
int encode_size_query(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t* size);

// Decodes one value from the start of the bytes; what follows it is not
// looked at. *value is null for an absent OPTIONAL member without default.
int decode_value(const uint8_t* data, std::size_t length, const Asn1TypeDescriptor* d, void** value,
                 uint32_t* consumed);

// An empty tree; scalars only when create_scalars.
int create_value(const Asn1TypeDescriptor* d, void** value, bool create_scalars);
// The record of an OPTIONAL SEQUENCE or SET, for a setter that fills in an
// optional sub-structure for the first time.
int create_optional_record(const Asn1TypeDescriptor* d, void** value);
// A deep copy, from the arena when one is given.
int copy_value(const Asn1TypeDescriptor* d, const void* source, void** copy, NodeArena* arena = nullptr);
int compare_values(const Asn1TypeDescriptor* d, const void* a, const void* b, bool* equal);
void free_value(const Asn1TypeDescriptor* d, void* value);

}  // namespace asn1
