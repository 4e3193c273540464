// The nodes of value trees: every node, list array and byte copy is a block
// of its own on the process heap (platform/process_heap.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// Zero-filled block; null when memory runs out.
void* allocate_node(std::size_t size);
void free_node(void* node);

// Faults the tests inject: the `nth` (from 1) coming allocate_node fails,
// once; 0 disarms it. Untouched, nothing fails.
void allocation_fault_arm(int nth);
// Whether the armed fault has fired since it was armed.
bool allocation_fault_fired();

// A new scalar holding a copy of the bytes (no byte block for length 0).
Asn1ScalarValue* new_scalar(int32_t kind, const uint8_t* bytes, std::size_t length);
// Replaces the scalar's bytes with a copy; false when memory runs out (the
// scalar is then unchanged).
bool set_scalar_bytes(Asn1ScalarValue* scalar, const uint8_t* bytes, std::size_t length);
void free_scalar(Asn1ScalarValue* scalar);

Asn1BitStringValue* new_bit_string(uint8_t unused_bits, const uint8_t* bytes, std::size_t length);
void free_bit_string(Asn1BitStringValue* bits);

Asn1List* new_list();
// Appends an item; the array grows geometrically. False when memory runs out
// or the count would pass 2^32 - 1 (the item is then not the list's).
bool list_append(Asn1List* list, void* item);
// Frees the array and the list node, not the items.
void free_list_node(Asn1List* list);

}  // namespace asn1
