/*
 * Builds and searches lists of attributes, each a record of two pointers: its type and its set of
 * values. A new node belongs to the function that made it until the list accepts it, so each
 * failed append frees the node first. Lists and value sets are made on first use, which lets
 * callers start from an empty slot. The slots and attributes passed in must not be null; the
 * exports check this.
 */
#include "asn1/cms/attribute_list.h"

#include "asn1/asn1_result.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/list_slot.h"

namespace asn1 {

int add_attribute(Asn1List** slot, const uint8_t* type, uint32_t* index) {
  auto** record = static_cast<void**>(allocate_node(2 * sizeof(void*)));
  if (record == nullptr) return ASN1_ERR_NO_MEMORY;
  record[kAttrType] = new_oid_value(type);
  Asn1List* list = slot_list(slot);
  // The record's type may be null here; freeing through the descriptor releases the record
  // together with whatever it already holds.
  if (record[kAttrType] == nullptr || list == nullptr || !list_append(list, record)) {
    free_value(&kAttributeDescriptor, record);
    return ASN1_ERR_NO_MEMORY;
  }
  if (index != nullptr) *index = list->count - 1;
  return ASN1_OK;
}

int add_attribute_value(void* attribute, const uint8_t* value, uint32_t length) {
  auto** record = static_cast<void**>(attribute);
  // The kind is the tag number from the first octet: 0x30 gives 16. Reading it needs at least one
  // byte, so `length` must not be 0.
  Asn1ScalarValue* element = new_scalar(value[0] & 0x1F, value, length);
  if (element == nullptr) return ASN1_ERR_NO_MEMORY;
  Asn1List* values = slot_list(reinterpret_cast<Asn1List**>(&record[kAttrValues]));
  if (values == nullptr || !list_append(values, element)) {
    free_scalar(element);
    return ASN1_ERR_NO_MEMORY;
  }
  return ASN1_OK;
}

int find_attribute(Asn1List* const* slot, const uint8_t* type, uint32_t* index) {
  const Asn1List* list = *slot;
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    const auto* id = static_cast<const Asn1ScalarValue*>(static_cast<void**>(list->items[i])[kAttrType]);
    // An attribute without a type is passed over, not taken for an error.
    if (id != nullptr && oid_value_equals(type, id)) {
      *index = i;
      return ASN1_OK;
    }
  }
  return ASN1_ERR_NOT_FOUND;
}

int append_attributes(Asn1List** destination, Asn1List* const* source) {
  if (source == nullptr || *source == nullptr || (*source)->count == 0) return ASN1_OK;
  const Asn1List* from = *source;
  for (uint32_t i = 0; i < from->count; ++i) {
    void* copy = nullptr;
    int result = copy_value(&kAttributeDescriptor, from->items[i], &copy);
    // Copies appended before a failure stay in the destination.
    if (result != ASN1_OK) return result;
    Asn1List* list = slot_list(destination);
    if (list == nullptr || !list_append(list, copy)) {
      free_value(&kAttributeDescriptor, copy);
      return ASN1_ERR_NO_MEMORY;
    }
  }
  return ASN1_OK;
}

}  // namespace asn1
