// The nodes of value trees. Every node, list array and byte copy is a
// block with a small header before it that says where it came from: the
// process heap (platform/process_heap.h), one block each, the system's
// pages for a large one (platform/system_pages.h), or the arena of the
// decode that made it (node_arena.h). free_node takes either. A scalar's
// bytes and a decoded list's items may sit in the node's own block, right
// after it; the functions here know them apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asn1/asn1_api.h"
#include "asn1/engine/node_arena.h"

namespace asn1 {

// Zero-filled block of its own; null when memory runs out.
void* allocate_node(std::size_t size);
// A block whose every byte the caller writes: carved from the arena, or from
// the heap when there is none or it is large. Null when memory runs out.
void* carve_node(NodeArena* arena, std::size_t size);
void free_node(void* node);
// A plain process-heap block with no header, not zero-filled, for a caller
// to free with the process heap's own call (Asn1Encode's buffer).
void* allocate_plain(std::size_t size);

// Faults the tests inject: the `nth` (from 1) coming allocation of a node or
// of an arena fails, once; 0 disarms it. Untouched, nothing fails.
void allocation_fault_arm(int nth);
// Whether the armed fault has fired since it was armed.
bool allocation_fault_fired();
// An arena for a decode, under the fault arm too.
NodeArena* new_node_arena(std::size_t input_length);

// A new scalar holding a copy of the bytes (right after it, in its block),
// from the arena when one is given.
Asn1ScalarValue* new_scalar(int32_t kind, const uint8_t* bytes, std::size_t length, NodeArena* arena = nullptr);
// A new scalar of `length` bytes that the caller writes whole.
Asn1ScalarValue* new_unfilled_scalar(int32_t kind, std::size_t length, NodeArena* arena = nullptr);
// Replaces the scalar's bytes with a copy; false when memory runs out (the
// scalar is then unchanged).
bool set_scalar_bytes(Asn1ScalarValue* scalar, const uint8_t* bytes, std::size_t length);
void free_scalar(Asn1ScalarValue* scalar);

Asn1BitStringValue* new_bit_string(uint8_t unused_bits, const uint8_t* bytes, std::size_t length,
                                   NodeArena* arena = nullptr);
void free_bit_string(Asn1BitStringValue* bits);

// An empty list.
Asn1List* new_list();
// A list holding the items, exactly as many as there are room for (in its
// own block); items added later go to an array of their own.
Asn1List* new_list_of(void* const* items, uint32_t count, NodeArena* arena);
// Appends an item; the array grows geometrically. False when memory runs out
// or the count would pass 2^32 - 1 (the item is then not the list's).
bool list_append(Asn1List* list, void* item);
// Frees the array and the list node, not the items.
void free_list_node(Asn1List* list);

}  // namespace asn1
