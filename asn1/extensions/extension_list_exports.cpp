// Exports of extension lists: a list slot of Extension records. The same
// slot form serves attribute lists, whose count and standalone slot share
// these implementations.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/size_query.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/list_slot.h"

namespace {

using asn1::kExtensionsDescriptor;

}  // namespace

extern "C" {

// The X509Extensions type is itself a list pointer, so out receives a slot rather than a list. The
// other exports take that slot and reach the list through it.
int CreateX509Extensions(X509Extensions** out) { return asn1::create_list_slot(&kExtensionsDescriptor, out); }

int CreateRsaAttributes(Asn1List*** out) { return CreateX509Extensions(out); }

// Returns ASN1_OK in every case; the descriptor tells free_list_slot how the records in the list
// are built.
int FreeX509Extensions(Asn1List** slot) {
  asn1::free_list_slot(&kExtensionsDescriptor, slot);
  return ASN1_OK;
}

int DecodeX509Extensions(const uint8_t* data, uint32_t length, Asn1List*** out) {
  return asn1::decode_list_slot(data, length, &kExtensionsDescriptor, out);
}

int EncodeX509Extensions(Asn1List* const* slot, uint8_t* out, uint32_t* size) {
  return asn1::encode_list_slot(slot, &kExtensionsDescriptor, out, size);
}

int GetX509ExtensionsExtensionsCount(Asn1List* const* slot, uint32_t* count) {
  if (slot == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = asn1::slot_count(slot);
  return ASN1_OK;
}

int GetRsaAttributesAttributesCount(Asn1List* const* slot, uint32_t* count) {
  return GetX509ExtensionsExtensionsCount(slot, count);
}

// Reads one record by its position. Both sizes and critical are required, while type and value are
// passed on unchecked, so the two buffers are left to the size query.
int GetX509ExtensionsExtension(Asn1List* const* slot, uint32_t index, uint8_t* type, uint32_t* typeSize,
                               int* critical, uint8_t* value, uint32_t* valueSize) {
  if (slot == nullptr || typeSize == nullptr || critical == nullptr || valueSize == nullptr) return ASN1_ERR_PARAM;
  const Asn1List* list = *slot;
  // A slot without a list answers ABSENT whatever the index, and an index past the end of an
  // existing list answers PARAM. With a count of 2, index 1 is the last one accepted.
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  const void* extension = list->items[index];
  const Asn1ScalarValue* id = asn1::extension_member(extension, asn1::kExtensionId);
  const Asn1ScalarValue* contents = asn1::extension_member(extension, asn1::kExtensionValue);
  // This test must come before the reads of contents->bytes and contents->length below.
  if (id == nullptr || contents == nullptr) return ASN1_ERR_ABSENT;

  // An absent flag is its default, FALSE.
  const Asn1ScalarValue* flag = asn1::extension_member(extension, asn1::kExtensionCritical);
  // A flag that can't be read is remembered instead of returned at once, so the identifier and the
  // value are still handled.
  int flag_result = ASN1_OK;
  if (flag == nullptr)
    *critical = 0;
  else
    flag_result = GetAsn1Boolean(flag, critical);
  // Both calls run before either result is tested, so a failure on the identifier does not keep
  // the value and its size from being handled.
  const int type_result = asn1::oid_value_to_prefixed(id, type, typeSize);
  const int value_result = asn1::size_query(contents->bytes, contents->length, value, valueSize);
  // The flag's failure goes first, then the identifier's, then the value's. If both buffers are
  // refused, the caller gets the code for the identifier.
  if (flag_result != ASN1_OK) return flag_result;
  return type_result != ASN1_OK ? type_result : value_result;
}

// The index found is a position in the list, so it no longer holds once an earlier record has been
// removed.
int FindX509Extension(Asn1List* const* slot, const uint8_t* type, uint32_t* index) {
  if (slot == nullptr || type == nullptr || index == nullptr) return ASN1_ERR_PARAM;
  return asn1::find_extension(slot, type, index);
}

int GetX509ExtensionsExtensionValue(Asn1List* const* slot, const uint8_t* type, uint8_t* value,
                                    uint32_t* valueSize) {
  if (slot == nullptr || type == nullptr || valueSize == nullptr) return ASN1_ERR_PARAM;
  const Asn1ScalarValue* contents = asn1::find_extension_value(slot, type);
  // A missing type gives NOT_FOUND here, unlike the ABSENT of the lookup by index.
  if (contents == nullptr) return ASN1_ERR_NOT_FOUND;
  return asn1::size_query(contents->bytes, contents->length, value, valueSize);
}

// Passes on the result of clear_list_slot, whereas RemoveX509Extensions answers ASN1_OK for any
// slot that isn't null.
int ClearX509Extensions(Asn1List** slot) {
  if (slot == nullptr) return ASN1_ERR_PARAM;
  return asn1::clear_list_slot(&kExtensionsDescriptor, slot);
}

int RemoveX509Extensions(Asn1List** slot) {
  if (slot == nullptr) return ASN1_ERR_PARAM;
  asn1::empty_list_slot(&kExtensionsDescriptor, slot);
  return ASN1_OK;
}

int AddX509ExtensionsExtension(Asn1List** slot, const uint8_t* type, int critical, const uint8_t* value,
                               uint32_t length) {
  if (slot == nullptr || type == nullptr || value == nullptr) return ASN1_ERR_PARAM;
  // Critical is set for exactly 1; 0, 2 or -1 all add the extension as not critical.
  return asn1::add_extension(slot, type, critical == 1, value, length);
}

int RemoveX509ExtensionsExtension(Asn1List** slot, uint32_t index) {
  // The null test has to come first, as slot_count is given the slot. With a count of 0 every
  // index is refused, so *slot is read only when there is a record to remove.
  if (slot == nullptr || index >= asn1::slot_count(slot)) return ASN1_ERR_PARAM;
  asn1::remove_list_item(&kExtensionsDescriptor, *slot, index);
  return ASN1_OK;
}

int RemoveX509ExtensionsExtension2(Asn1List** slot, const uint8_t* type) {
  if (slot == nullptr || type == nullptr) return ASN1_ERR_PARAM;
  // No result is taken from the removal, so the caller isn't told whether a record of that type
  // was there.
  asn1::remove_extensions_of_type(slot, type);
  return ASN1_OK;
}

}  // extern "C"
