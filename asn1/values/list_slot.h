// List slots: a place that holds a pointer to a list, or null while the
// structure has none. Extension lists and attribute lists are handed out so:
// the slot inside a certificate, CRL, CRL entry or request, or a standalone
// slot of its own. Operations that add to a list create it in an empty slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// A standalone slot holding an empty list of the list descriptor's kind.
int create_list_slot(const Asn1TypeDescriptor* list, Asn1List*** out);
// Releases the list and the standalone slot; nothing for a null slot.
void free_list_slot(const Asn1TypeDescriptor* list, Asn1List** slot);
// A standalone slot holding the list decoded from the bytes (what follows the
// list is not looked at).
int decode_list_slot(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* list, Asn1List*** out);
// The list's DER by the size query; an empty slot is an empty list.
int encode_list_slot(Asn1List* const* slot, const Asn1TypeDescriptor* list, uint8_t* out, uint32_t* size);

inline uint32_t slot_count(Asn1List* const* slot) { return *slot == nullptr ? 0 : (*slot)->count; }
// The slot's list, made empty first when the slot has none; null when memory
// runs out.
Asn1List* slot_list(Asn1List** slot);
// Appends the item to the slot's list, made when the slot has none. False
// when memory runs out: the slot is then as it was, and the item the
// caller's.
bool slot_append(const Asn1TypeDescriptor* list, Asn1List** slot, void* item);

// Releases every element and keeps the (possibly new) empty list: 1 when no
// list can be made.
int clear_list_slot(const Asn1TypeDescriptor* list, Asn1List** slot);
// Releases the list and empties the slot.
void empty_list_slot(const Asn1TypeDescriptor* list, Asn1List** slot);

// Releases the element at the index and closes the gap (the index must be
// below the count).
void remove_list_item(const Asn1TypeDescriptor* list, Asn1List* items, uint32_t index);

}  // namespace asn1
