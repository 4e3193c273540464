/*
 * Manages lists through a slot that holds the list pointer. Creating and decoding allocate the
 * slot first and hand it out only once the list exists too. Changes to an existing slot go through
 * slot_list, which makes a missing list on first use, and elements are released by the type the
 * list descriptor names.
 */
#include "asn1/values/list_slot.h"

#include <cstring>
#include <new>

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"

namespace asn1 {

namespace {

Asn1List** new_slot() { return static_cast<Asn1List**>(allocate_node(sizeof(Asn1List*))); }

// A list descriptor's first member describes every element of the list.
const Asn1TypeDescriptor* element_of(const Asn1TypeDescriptor* list) { return list->members[0]; }

}  // namespace

int create_list_slot(const Asn1TypeDescriptor* list, Asn1List*** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = new_slot();
  if (slot == nullptr) return ASN1_ERR_NO_MEMORY;
  void* value = nullptr;
  const int result = create_value(list, &value, true);
  if (result != ASN1_OK) {
    free_node(slot);
    return result;
  }
  *slot = static_cast<Asn1List*>(value);
  *out = slot;
  return ASN1_OK;
}

void free_list_slot(const Asn1TypeDescriptor* list, Asn1List** slot) {
  if (slot == nullptr) return;
  // The list goes first, since the slot holds the pointer to it.
  free_value(list, *slot);
  free_node(slot);
}

int decode_list_slot(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* list, Asn1List*** out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = new_slot();
  if (slot == nullptr) return ASN1_ERR_NO_MEMORY;
  void* value = nullptr;
  uint32_t consumed;
  int result;
  try {
    result = decode_value(data, length, list, &value, &consumed);
  } catch (const std::bad_alloc&) {
    // Turned into a result rather than returned, so that the slot is released on the shared
    // failure path below.
    result = ASN1_ERR_NO_MEMORY;
  }
  if (result != ASN1_OK) {
    free_node(slot);
    return result;
  }
  *slot = static_cast<Asn1List*>(value);
  *out = slot;
  return ASN1_OK;
}

int encode_list_slot(Asn1List* const* slot, const Asn1TypeDescriptor* list, uint8_t* out, uint32_t* size) {
  if (slot == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // Stands in for a missing list during the call, so encoding never has to fill the caller's slot.
  Asn1List empty{};
  const Asn1List* value = *slot != nullptr ? *slot : &empty;
  try {
    return encode_size_query(value, list, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

Asn1List* slot_list(Asn1List** slot) {
  if (*slot == nullptr) *slot = new_list();
  return *slot;
}

bool slot_append(const Asn1TypeDescriptor* list, Asn1List** slot, void* item) {
  // Remembered because a failed append must undo only a list made here; one that was there before
  // keeps its elements.
  const bool had_list = *slot != nullptr;
  Asn1List* items = slot_list(slot);
  if (items != nullptr && list_append(items, item)) return true;
  if (!had_list) empty_list_slot(list, slot);
  return false;
}

int clear_list_slot(const Asn1TypeDescriptor* list, Asn1List** slot) {
  Asn1List* items = slot_list(slot);
  if (items == nullptr) return ASN1_ERR_NO_MEMORY;
  for (uint32_t i = 0; i < items->count; ++i) free_value(element_of(list), items->items[i]);
  // Only the count is reset. The pointer array stays for later appends, and its old entries must
  // not be read again.
  items->count = 0;
  return ASN1_OK;
}

void empty_list_slot(const Asn1TypeDescriptor* list, Asn1List** slot) {
  // The pointer is cleared afterwards so that slot_list makes a new list instead of returning the
  // released one.
  free_value(list, *slot);
  *slot = nullptr;
}

void remove_list_item(const Asn1TypeDescriptor* list, Asn1List* items, uint32_t index) {
  free_value(element_of(list), items->items[index]);
  // The ranges overlap, hence memmove. With 5 items and index 1, 3 pointers move down; for the
  // last index, none do.
  std::memmove(&items->items[index], &items->items[index + 1], (items->count - index - 1) * sizeof(void*));
  --items->count;
}

}  // namespace asn1
