// Exports of distinguished names: the RDNSequence list, its entries, and
// comparing two names on their values.
#include <cstring>
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_types.h"
#include "asn1/names/string_type.h"
#include "asn1/oid/oid_value.h"
#include "base/byte_writer.h"

namespace {

using asn1::kAttributeTypeAndValueDescriptor;
using asn1::kRdnDescriptor;
using asn1::kRdnSequenceDescriptor;

// An AttributeTypeAndValue record: type, value.
struct Entry {
  // Both pointers are borrowed from the record and last only as long as it does.
  const Asn1ScalarValue* type;
  const Asn1ScalarValue* value;
};

// A null record gives two null members, so callers need to test only the members.
Entry entry_of(const void* record) {
  const auto* slots = static_cast<void* const*>(record);
  if (slots == nullptr) return {nullptr, nullptr};
  return {static_cast<const Asn1ScalarValue*>(slots[0]), static_cast<const Asn1ScalarValue*>(slots[1])};
}

// Nothing is checked here: the name must have an item array and the index must be below its count.
// The result can still be null for an empty slot.
Asn1List* rdn_at(const Asn1List* name, uint32_t index) { return static_cast<Asn1List*>(name->items[index]); }

// 32 for an index outside the name or its RDN, 311 for a name without RDN
// array.
int locate(const Asn1List* name, uint32_t rdn_index, uint32_t entry_index, Asn1List** rdn) {
  if (name == nullptr) return ASN1_ERR_PARAM;
  if (name->items == nullptr) return ASN1_ERR_ABSENT;
  if (rdn_index >= name->count) return ASN1_ERR_PARAM;
  *rdn = rdn_at(name, rdn_index);
  // An RDN slot that is null is treated like an index out of range. After ASN1_OK,
  // rdn->items[entry_index] is within the list, though that item may itself be null.
  if (*rdn == nullptr || entry_index >= (*rdn)->count) return ASN1_ERR_PARAM;
  return ASN1_OK;
}

// Closes the gap without freeing the item, so the caller must have released it already. With a
// count of 4 and index 1, the two pointers after it move down; for the last index nothing moves
// and the lower count hides the old pointer.
void remove_item(Asn1List* list, uint32_t index) {
  std::memmove(&list->items[index], &list->items[index + 1], (list->count - index - 1) * sizeof(void*));
  --list->count;
}

// A new AttributeTypeAndValue whose value is a universal primitive element.
void* new_entry(const uint8_t* value, uint32_t length, uint8_t string_type, const uint8_t* type) {
  // The value is stored as a whole element, header included, because the descriptor's value member
  // is of kind ANY. The text AB as type 19 becomes 13 02 41 42. The vector may throw, which
  // happens before any node exists that could leak.
  std::vector<uint8_t> element(asn1::header_size(string_type, length) + std::size_t{length});
  ByteWriter writer(element.data(), element.size());
  if (!asn1::write_header(writer, ASN1_CLASS_UNIVERSAL, string_type, length) || !writer.put_bytes(value, length))
    return nullptr;
  auto** record = static_cast<void**>(asn1::allocate_node(2 * sizeof(void*)));
  if (record == nullptr) return nullptr;
  record[0] = asn1::new_oid_value(type);
  record[1] = asn1::new_scalar(string_type, element.data(), element.size());
  // Either half may have failed; freeing through the record's descriptor releases the one that was
  // made together with the record.
  if (record[0] == nullptr || record[1] == nullptr) {
    asn1::free_value(&kAttributeTypeAndValueDescriptor, record);
    return nullptr;
  }
  return record;
}

// Values compared without their identifier byte: the string type does not
// count.
bool same_value(const void* a, const void* b) {
  const Asn1ScalarValue* x = entry_of(a).value;
  const Asn1ScalarValue* y = entry_of(b).value;
  // A missing value and an empty one both count as length 0 and so equal each other; the test also
  // keeps the subtraction from wrapping round.
  const uint32_t x_length = x == nullptr || x->length == 0 ? 0 : x->length - 1;
  const uint32_t y_length = y == nullptr || y->length == 0 ? 0 : y->length - 1;
  // The length octets are still compared, only the first byte is left out: 13 02 41 42 equals 0C
  // 02 41 42. The comparison is bytewise, so letter case and spaces matter.
  return x_length == y_length && (x_length == 0 || std::memcmp(x->bytes + 1, y->bytes + 1, x_length) == 0);
}

// Entries are paired by position, so the same values in another order count as different. Two null
// RDNs are equal, a null and a present one are not.
int compare_rdns(const Asn1List* a, const Asn1List* b) {
  if (a == nullptr && b == nullptr) return ASN1_OK;
  if (a == nullptr || b == nullptr || a->count != b->count) return ASN1_ERR_DIFFERENT;
  for (uint32_t i = 0; i < a->count; ++i)
    if (!same_value(a->items[i], b->items[i])) return ASN1_ERR_DIFFERENT;
  return ASN1_OK;
}

}  // namespace

extern "C" {

int CreateX509Name(Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kRdnSequenceDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeX509Name(Asn1List* name) {
  asn1::free_value(&kRdnSequenceDescriptor, name);
  return ASN1_OK;
}

int DecodeX509Name(const uint8_t* data, uint32_t length, Asn1List** out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  uint32_t consumed;
  try {
    return asn1::decode_value(data, length, &kRdnSequenceDescriptor, reinterpret_cast<void**>(out), &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int EncodeX509Name(const Asn1List* name, uint8_t* out, uint32_t* size) {
  try {
    return asn1::encode_size_query(name, &kRdnSequenceDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Also GetX509GeneralNameCount and GetExtensionPolicyInformationCount: the
// count of any list.
int GetX509NameRdnCount(const Asn1List* list, uint32_t* count) {
  if (list == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = list->count;
  return ASN1_OK;
}

int GetX509GeneralNameCount(const Asn1List* list, uint32_t* count) { return GetX509NameRdnCount(list, count); }

int GetExtensionPolicyInformationCount(const Asn1List* list, uint32_t* count) {
  return GetX509NameRdnCount(list, count);
}

int GetX509NameEntryCount(const Asn1List* name, uint32_t rdnIndex, uint32_t* count) {
  if (name == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  if (name->items == nullptr) return ASN1_ERR_ABSENT;
  if (rdnIndex >= name->count || rdn_at(name, rdnIndex) == nullptr) return ASN1_ERR_PARAM;
  *count = rdn_at(name, rdnIndex)->count;
  return ASN1_OK;
}

// Reports the value's contents, its string type and its attribute type in one call. With both
// buffers null it only gives the sizes; a copy of the value needs both buffers, and stringType is
// written only together with that copy.
int GetX509NameEntry(const Asn1List* name, uint32_t rdnIndex, uint32_t entryIndex, uint8_t* value,
                     uint32_t* valueSize, uint8_t* stringType, uint8_t* type, uint32_t* typeSize) {
  if (valueSize == nullptr || stringType == nullptr) return ASN1_ERR_PARAM;
  Asn1List* rdn = nullptr;
  int result = locate(name, rdnIndex, entryIndex, &rdn);
  if (result != ASN1_OK) return result;
  const Entry entry = entry_of(rdn->items[entryIndex]);
  if (entry.value == nullptr || entry.value->length == 0 || entry.type == nullptr) return ASN1_ERR_ABSENT;

  asn1::DerHeader header;
  ByteReader element(entry.value->bytes, entry.value->length);
  ByteReader contents;
  // The stored value is a complete element, so its header is split off to get the contents length
  // and the tag that becomes the string type.
  result = asn1::read_element(element, &header, &contents);
  if (result != ASN1_OK) return result;
  const uint32_t contents_length = static_cast<uint32_t>(contents.remaining());

  if (typeSize != nullptr)
    result = asn1::oid_value_to_prefixed(entry.type, type, typeSize);
  else if (type != nullptr)
    result = ASN1_ERR_PARAM;
  // The value size is given even when the type failed, so a caller whose type buffer is too small
  // learns both sizes from one call.
  if (result != ASN1_OK) {
    *valueSize = contents_length;
    return result;
  }
  if (value != nullptr && type != nullptr && *valueSize >= contents_length) {
    if (contents_length != 0) std::memcpy(value, contents.data(), contents_length);
    *valueSize = contents_length;
    *stringType = static_cast<uint8_t>(header.tag);
    return ASN1_OK;
  }
  *valueSize = contents_length;
  // Reached with the value not copied: that is success for a pure size request, and a buffer error
  // once either buffer was passed.
  return value != nullptr || type != nullptr ? ASN1_ERR_BUFFER : ASN1_OK;
}

// Appends the entry to the last RDN, or to a new RDN when newRdn is exactly 1. The entry belongs
// to this function until an append succeeds, so each failing path frees what has not been handed
// over.
int AddX509NameEntry(Asn1List* name, const uint8_t* value, uint32_t valueLength, int stringType,
                     const uint8_t* type, int newRdn) {
  if (name == nullptr || value == nullptr || type == nullptr) return ASN1_ERR_PARAM;
  // Only the low byte counts: 0x113 is taken as 0x13, which is 19.
  const uint8_t tag = static_cast<uint8_t>(stringType & 0xFF);
  // Tag numbers from 128 have no one-octet form that the reader takes back.
  if (tag >= 128) return ASN1_ERR_PARAM;
  // Without an RDN there is nothing to join, and count - 1 below would wrap round.
  if (newRdn != 1 && name->count == 0) return ASN1_ERR_PARAM;
  try {
    void* entry = new_entry(value, valueLength, tag, type);
    if (entry == nullptr) return ASN1_ERR_NO_MEMORY;
    if (newRdn != 1) {
      Asn1List* last = rdn_at(name, name->count - 1);
      if (last != nullptr && asn1::list_append(last, entry)) return ASN1_OK;
      asn1::free_value(&kAttributeTypeAndValueDescriptor, entry);
      return last == nullptr ? ASN1_ERR_PARAM : ASN1_ERR_NO_MEMORY;
    }
    Asn1List* rdn = asn1::new_list();
    if (rdn == nullptr || !asn1::list_append(rdn, entry)) {
      // The entry is not in the RDN yet, so the list node and the entry are released separately.
      asn1::free_list_node(rdn);
      asn1::free_value(&kAttributeTypeAndValueDescriptor, entry);
      return ASN1_ERR_NO_MEMORY;
    }
    if (asn1::list_append(name, rdn)) return ASN1_OK;
    // Here the RDN already owns the entry, so freeing by the RDN descriptor covers both; freeing
    // the entry as well would release it twice.
    asn1::free_value(&kRdnDescriptor, rdn);
    return ASN1_ERR_NO_MEMORY;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int CompareX509Names(const Asn1List* a, const Asn1List* b) {
  if (a == nullptr || b == nullptr) return ASN1_ERR_PARAM;
  // A name with no item array is absent rather than empty, so two such names do not compare as
  // equal.
  if (a->items == nullptr || b->items == nullptr) return ASN1_ERR_ABSENT;
  if (a->count != b->count) return ASN1_ERR_DIFFERENT;
  for (uint32_t i = 0; i < a->count; ++i) {
    // The first RDN that differs settles the result, and RDNs too are paired by position.
    const int result = compare_rdns(rdn_at(a, i), rdn_at(b, i));
    if (result != ASN1_OK) return result;
  }
  return ASN1_OK;
}

int DeleteX509NameEntry(Asn1List* name, uint32_t rdnIndex, uint32_t entryIndex) {
  Asn1List* rdn = nullptr;
  const int result = locate(name, rdnIndex, entryIndex, &rdn);
  if (result == ASN1_ERR_ABSENT) return ASN1_ERR_PARAM;  // no RDN to index into
  if (result != ASN1_OK) return result;
  // The last entry takes its RDN with it, so that no empty SET stays in the name. Later RDNs then
  // move down by one index, which matters to a caller deleting in a loop.
  if (rdn->count == 1) {
    asn1::free_value(&kRdnDescriptor, rdn);
    remove_item(name, rdnIndex);
  } else {
    asn1::free_value(&kAttributeTypeAndValueDescriptor, rdn->items[entryIndex]);
    remove_item(rdn, entryIndex);
  }
  return ASN1_OK;
}

int ClearX509Name(Asn1List* name) {
  if (name == nullptr) return ASN1_ERR_PARAM;
  // Frees the RDNs but leaves the item array and the list node in place, so the handle stays
  // usable for AddX509NameEntry.
  for (uint32_t i = 0; i < name->count; ++i) asn1::free_value(&kRdnDescriptor, name->items[i]);
  name->count = 0;
  return ASN1_OK;
}

int DetermineSuitableStringType(const uint8_t* text, uint32_t length, int* stringType) {
  if (text == nullptr || stringType == nullptr) return ASN1_ERR_PARAM;
  *stringType = asn1::suitable_string_type(text, length);
  return ASN1_OK;
}

}  // extern "C"
