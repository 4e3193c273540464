/*
 * Describes the Extension record and its list to the engine, and searches and edits such a list
 * through the slot that holds it. Lookups compare the id member of each record in list order and
 * stop at the first match, while removal goes through the whole list. Adding builds a complete
 * record before it is appended, so a failure leaves no half-made extension behind. A null slot is
 * treated as a list with no extensions.
 */
#include "asn1/extensions/extension_list.h"

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/list_slot.h"

namespace asn1 {

namespace {

uint8_t false_byte[] = {0x00};
const Asn1ScalarValue kFalse = {ASN1_KIND_BOOLEAN, 1, false_byte};

const Asn1TypeDescriptor kCritical = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_BOOLEAN, -1, sizeof(Asn1ScalarValue),
                                      nullptr, 0, &kFalse};
const Asn1TypeDescriptor kExtensionContents = {0, 0, 0, ASN1_KIND_OCTET_STRING, -1, sizeof(Asn1ScalarValue),
                                            nullptr, 0, nullptr};
const Asn1TypeDescriptor* const kExtensionMembers[] = {&kOidDescriptor, &kCritical, &kExtensionContents};

// A record that is null or has no id matches no type, so searches pass over it.
bool is_of_type(const void* extension, const uint8_t* type) {
  const Asn1ScalarValue* id = extension_member(extension, kExtensionId);
  return id != nullptr && oid_value_equals(type, id);
}

}  // namespace

const Asn1TypeDescriptor kExtensionDescriptor = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 3 * sizeof(void*), kExtensionMembers, 3, nullptr};
const Asn1TypeDescriptor* const kExtensionsElement[1] = {&kExtensionDescriptor};
const Asn1TypeDescriptor kExtensionsDescriptor = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1, sizeof(Asn1List), kExtensionsElement, 1, nullptr};
const Asn1TypeDescriptor kOptionalExtensionsDescriptor = {
    0, ASN1_CONSTRUCTED, ASN1_FLAG_OPTIONAL, ASN1_KIND_SEQUENCE_OF, -1, sizeof(Asn1List), kExtensionsElement, 1,
    nullptr};

const Asn1ScalarValue* extension_member(const void* extension, ExtensionMember member) {
  if (extension == nullptr) return nullptr;
  return static_cast<const Asn1ScalarValue* const*>(extension)[member];
}

// *index is written on a match alone, so callers must check the result before using it.
int find_extension(Asn1List* const* slot, const uint8_t* type, uint32_t* index) {
  const Asn1List* list = *slot;
  if (list == nullptr) return ASN1_ERR_NOT_FOUND;
  for (uint32_t i = 0; i < list->count; ++i)
    if (is_of_type(list->items[i], type)) {
      *index = i;
      return ASN1_OK;
    }
  return ASN1_ERR_NOT_FOUND;
}

// The scalar returned is still part of the list and is valid until that extension is removed or
// the list freed. Null can also mean that the extension was found without a value.
const Asn1ScalarValue* find_extension_value(Asn1List* const* slot, const uint8_t* type) {
  uint32_t index;
  if (find_extension(slot, type, &index) != ASN1_OK) return nullptr;
  return extension_member((*slot)->items[index], kExtensionValue);
}

int add_extension(Asn1List** slot, const uint8_t* type, bool critical, const uint8_t* value, uint32_t length) {
  const uint8_t flag = critical ? 0xFF : 0x00;
  auto** record = static_cast<void**>(allocate_node(3 * sizeof(void*)));
  if (record == nullptr) return ASN1_ERR_NO_MEMORY;
  // The three allocations are checked together below. The record's slots are null where one
  // failed, and free_value skips those, so one cleanup serves every case, including a failed
  // append that leaves the record outside the list.
  record[kExtensionId] = new_oid_value(type);
  record[kExtensionCritical] = new_scalar(ASN1_KIND_BOOLEAN, &flag, 1);
  record[kExtensionValue] = new_scalar(ASN1_KIND_OCTET_STRING, value, length);
  if (record[kExtensionId] == nullptr || record[kExtensionCritical] == nullptr ||
      record[kExtensionValue] == nullptr || !slot_append(&kExtensionsDescriptor, slot, record)) {
    free_value(&kExtensionDescriptor, record);
    return ASN1_ERR_NO_MEMORY;
  }
  return ASN1_OK;
}

void remove_extensions_of_type(Asn1List** slot, const uint8_t* type) {
  Asn1List* list = *slot;
  if (list == nullptr) return;
  // Going from the end down means a removal can disturb only positions already visited. With 3
  // items i takes 2, 1, 0; with none the test fails before the unsigned index is used.
  for (uint32_t i = list->count; i-- > 0;)
    if (is_of_type(list->items[i], type)) remove_list_item(&kExtensionsDescriptor, list, i);
}

}  // namespace asn1
