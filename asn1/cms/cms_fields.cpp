/*
 * Reads and replaces single member slots of a record for the CMS exports, and wraps the engine's
 * encoder and decoder for them. A getter answers ASN1_ERR_ABSENT for an empty slot, then hands the
 * scalar to a reader. A setter builds the new scalar before it frees the old one, so a failed call
 * leaves the slot as it was. A thrown allocation failure comes back as ASN1_ERR_NO_MEMORY.
 */
#include "asn1/cms/cms_fields.h"

#include <new>

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/integer_value.h"

namespace asn1 {

int get_version_field(void* const* slot, int* version) {
  if (version == nullptr) return ASN1_ERR_PARAM;
  if (*slot == nullptr) return ASN1_ERR_ABSENT;
  return GetAsn1Int32(static_cast<const Asn1ScalarValue*>(*slot), version);
}

int set_version_field(void** slot, int version) {
  // The vector can throw, which the handler turns into a result code.
  try {
    const std::vector<uint8_t> contents = integer_contents_from_int32(version);
    return set_bytes_field(slot, ASN1_KIND_INTEGER, contents.data(), static_cast<uint32_t>(contents.size()));
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int get_oid_field(void* const* slot, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  if (*slot == nullptr) return ASN1_ERR_ABSENT;
  return oid_value_to_prefixed(static_cast<const Asn1ScalarValue*>(*slot), out, size);
}

int set_oid_field(void** slot, const uint8_t* oid) {
  if (oid == nullptr) return ASN1_ERR_PARAM;
  Asn1ScalarValue* value = new_oid_value(oid);
  if (value == nullptr) return ASN1_ERR_NO_MEMORY;
  free_scalar(static_cast<Asn1ScalarValue*>(*slot));
  *slot = value;
  return ASN1_OK;
}

int get_bytes_field(void* const* slot, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  if (*slot == nullptr) return ASN1_ERR_ABSENT;
  const auto* scalar = static_cast<const Asn1ScalarValue*>(*slot);
  return size_query(scalar->bytes, scalar->length, out, size);
}

int set_bytes_field(void** slot, int32_t kind, const uint8_t* bytes, uint32_t length) {
  // Null bytes with length 0 are accepted and store an empty scalar.
  if (bytes == nullptr && length != 0) return ASN1_ERR_PARAM;
  Asn1ScalarValue* value = new_scalar(kind, bytes, length);
  if (value == nullptr) return ASN1_ERR_NO_MEMORY;
  // Freed only after the copy exists, so bytes may point into the scalar being replaced.
  free_scalar(static_cast<Asn1ScalarValue*>(*slot));
  *slot = value;
  return ASN1_OK;
}

void** record_in_slot(void** slot, const Asn1TypeDescriptor* d) {
  // An existing record is returned with its members untouched; after a failed allocation the slot
  // is still null.
  if (*slot == nullptr) *slot = allocate_node(static_cast<std::size_t>(d->recordSize));
  return static_cast<void**>(*slot);
}

int encode_checked(const void* value, const Asn1TypeDescriptor* d, uint8_t* out, uint32_t* size) {
  if (value == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  try {
    return encode_size_query(value, d, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int decode_checked(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* d, void** value) {
  if (data == nullptr || value == nullptr) return ASN1_ERR_PARAM;
  // The engine reports this count, but it is not passed on, so callers do not learn how many bytes
  // the value took.
  uint32_t consumed;
  try {
    return decode_value(data, length, d, value, &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // namespace asn1
