// Exports of attribute lists. The standalone slot and the count share the
// extension list's implementations (the slot form is the same).
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/attribute_list.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/list_slot.h"

namespace {

using asn1::kAttributesDescriptor;

// The attribute at the index: null for an empty slot or an index past the list.
void** attribute_at(Asn1List* const* slot, uint32_t index) {
  // The slot itself must not be null; callers check that before they come here.
  const Asn1List* list = *slot;
  if (list == nullptr || index >= list->count) return nullptr;
  return static_cast<void**>(list->items[index]);
}

}  // namespace

extern "C" {

// There is no failure to report, so the result is always ASN1_OK.
int FreeRsaAttributes(Asn1List** slot) {
  asn1::free_list_slot(&kAttributesDescriptor, slot);
  return ASN1_OK;
}

// An index past the list, or an empty slot, gives 32; 311 is kept for an attribute that is there
// but has no type.
int GetRsaAttributesAttributeOid(Asn1List* const* slot, uint32_t index, uint8_t* out, uint32_t* size) {
  if (slot == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void** attribute = attribute_at(slot, index);
  if (attribute == nullptr) return ASN1_ERR_PARAM;
  const auto* type = static_cast<const Asn1ScalarValue*>(attribute[asn1::kAttrType]);
  if (type == nullptr) return ASN1_ERR_ABSENT;
  return asn1::oid_value_to_prefixed(type, out, size);
}

// `index` may be null when the caller does not need the position.
int AddRsaAttributesAttribute(Asn1List** slot, const uint8_t* type, uint32_t* index) {
  if (slot == nullptr || type == nullptr) return ASN1_ERR_PARAM;
  return asn1::add_attribute(slot, type, index);
}

// An attribute fresh from AddRsaAttributesAttribute has no value set yet and gives 311, not a
// count of 0.
int GetRsaAttributesAttributeValuesCount(Asn1List* const* slot, uint32_t index, uint32_t* count) {
  if (slot == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  void** attribute = attribute_at(slot, index);
  if (attribute == nullptr) return ASN1_ERR_PARAM;
  const auto* values = static_cast<const Asn1List*>(attribute[asn1::kAttrValues]);
  if (values == nullptr) return ASN1_ERR_ABSENT;
  *count = values->count;
  return ASN1_OK;
}

// Two indexes are checked in turn: `index` picks the attribute, `valueIndex` the value inside its
// set. Either one out of range gives 32, while a missing set gives 311.
int GetRsaAttributesAttributeValue(Asn1List* const* slot, uint32_t index, uint32_t valueIndex, uint8_t* out,
                                   uint32_t* size) {
  if (slot == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void** attribute = attribute_at(slot, index);
  if (attribute == nullptr) return ASN1_ERR_PARAM;
  const auto* values = static_cast<const Asn1List*>(attribute[asn1::kAttrValues]);
  if (values == nullptr) return ASN1_ERR_ABSENT;
  if (valueIndex >= values->count) return ASN1_ERR_PARAM;
  const auto* value = static_cast<const Asn1ScalarValue*>(values->items[valueIndex]);
  // The stored bytes are the value's complete encoding, so the caller gets the identifier and
  // length octets as well as the contents.
  return asn1::size_query(value->bytes, value->length, out, size);
}

int AddRsaAttributesAttributeValue(Asn1List** slot, uint32_t index, const uint8_t* value, uint32_t length) {
  // A value is one complete element: at least its identifier and length.
  if (slot == nullptr || value == nullptr || length == 0) return ASN1_ERR_PARAM;
  // The attribute must already exist; adding a value never makes one.
  void** attribute = attribute_at(slot, index);
  if (attribute == nullptr) return ASN1_ERR_PARAM;
  return asn1::add_attribute_value(attribute, value, length);
}

// Adds the attribute and its first value as one step: if the value cannot be added, the attribute
// is taken out again. `*index` is written only on success.
int AddRsaAttributesAttributeWithValue(Asn1List** slot, const uint8_t* type, uint32_t* index, const uint8_t* value,
                                       uint32_t length) {
  if (slot == nullptr || type == nullptr || value == nullptr || length == 0) return ASN1_ERR_PARAM;
  // The position is kept locally because `index` may be null, yet the value step and the removal
  // both need it.
  uint32_t position;
  int result = asn1::add_attribute(slot, type, &position);
  if (result != ASN1_OK) return result;
  // `*slot` has to be read after add_attribute, which makes the list when the slot was empty.
  result = asn1::add_attribute_value((*slot)->items[position], value, length);
  if (result != ASN1_OK) {
    asn1::remove_list_item(&kAttributesDescriptor, *slot, position);
    return result;
  }
  if (index != nullptr) *index = position;
  return ASN1_OK;
}

// A slot without a list gives 311; a list without the type gives 322.
int FindRsaAttributesAttribute(Asn1List* const* slot, const uint8_t* type, uint32_t* index) {
  if (slot == nullptr || type == nullptr || index == nullptr) return ASN1_ERR_PARAM;
  if (*slot == nullptr) return ASN1_ERR_ABSENT;
  return asn1::find_attribute(slot, type, index);
}

// Removes every attribute of the type, not just the first. Finding none, or having no list at all,
// still counts as success.
int RemoveRsaAttributesAttribute2(Asn1List** slot, const uint8_t* type) {
  if (slot == nullptr || type == nullptr) return ASN1_ERR_PARAM;
  Asn1List* list = *slot;
  if (list == nullptr) return ASN1_OK;
  // Going from the end keeps the indexes still to be visited valid: with matches at 1 and 2,
  // removing 2 first leaves 1 where it was. The test `i-- > 0` also ends the loop properly for an
  // empty list, although `i` is unsigned.
  for (uint32_t i = list->count; i-- > 0;) {
    const auto* id = static_cast<const Asn1ScalarValue*>(static_cast<void**>(list->items[i])[asn1::kAttrType]);
    if (id != nullptr && asn1::oid_value_equals(type, id)) asn1::remove_list_item(&kAttributesDescriptor, list, i);
  }
  return ASN1_OK;
}

// Passes on the result of the list helper, whereas RemoveRsaAttributes reports success for any
// slot that is not null.
int ClearRsaAttributes(Asn1List** slot) {
  if (slot == nullptr) return ASN1_ERR_PARAM;
  return asn1::clear_list_slot(&kAttributesDescriptor, slot);
}

int RemoveRsaAttributes(Asn1List** slot) {
  if (slot == nullptr) return ASN1_ERR_PARAM;
  asn1::empty_list_slot(&kAttributesDescriptor, slot);
  return ASN1_OK;
}

// A null source is no error: append_attributes then has nothing to add and returns ASN1_OK.
int AppendRsaAttributes(Asn1List** destination, Asn1List* const* source) {
  if (destination == nullptr) return ASN1_ERR_PARAM;
  return asn1::append_attributes(destination, source);
}

}  // extern "C"
