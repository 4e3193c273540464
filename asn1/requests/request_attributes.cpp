// Exports of a request's attributes: the slot of its attribute list, and the
// requested extensions, which travel as the single value of an
// extensionRequest attribute (the DER of an Extensions list).
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/attribute_list.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/oid/oid_value.h"
#include "asn1/requests/request_types.h"
#include "asn1/values/list_slot.h"

namespace {

// The first size of the working buffers the extensions are encoded into and
// read through.
constexpr uint32_t kWorkingSize = 1024;

// The request's attribute slot when it holds a list, else null.
Asn1List** attribute_list_slot(const Pkcs10CertReq* request) {
  Asn1List** slot = asn1::request_attributes_slot(request);
  return slot == nullptr || *slot == nullptr ? nullptr : slot;
}

bool is_type(const void* attribute, const uint8_t* type) {
  const auto* id = static_cast<const Asn1ScalarValue*>(static_cast<void* const*>(attribute)[asn1::kAttrType]);
  return id != nullptr && asn1::oid_value_equals(type, id);
}

}  // namespace

extern "C" {

int GetPKCS10CertReqAttributes(Pkcs10CertReq* request, RsaAttributes** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = attribute_list_slot(request);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  *out = slot;
  return ASN1_OK;
}

// The new attribute is appended before the old ones go, so that a failure
// leaves the request as it was.
int SetPKCS10CertReqExtensions(Pkcs10CertReq* request, const X509Extensions* extensions) {
  if (extensions == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = attribute_list_slot(request);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  try {
    std::vector<uint8_t> value;
    int result = asn1::encode_growing(
        [&](uint8_t* out, uint32_t* size) { return EncodeX509Extensions(extensions, out, size); }, kWorkingSize,
        &value);
    if (result != ASN1_OK) return result;
    uint8_t type[asn1::kPrefixedOidCapacity];
    asn1::prefixed_oid_from_text(asn1::kOidExtensionRequest, type);
    uint32_t added;
    result = asn1::add_attribute(slot, type, &added);
    if (result != ASN1_OK) return result;
    Asn1List* list = *slot;
    result = asn1::add_attribute_value(list->items[added], value.data(), static_cast<uint32_t>(value.size()));
    if (result != ASN1_OK) {
      asn1::remove_list_item(&asn1::kAttributesDescriptor, list, added);
      return result;
    }
    for (uint32_t i = added; i-- > 0;)
      if (is_type(list->items[i], type)) asn1::remove_list_item(&asn1::kAttributesDescriptor, list, i);
    return ASN1_OK;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int GetPKCS10CertReqExtensions(const Pkcs10CertReq* request, X509Extensions** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  Asn1List** slot = attribute_list_slot(request);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  uint8_t type[asn1::kPrefixedOidCapacity];
  asn1::prefixed_oid_from_text(asn1::kOidExtensionRequest, type);
  uint32_t index;
  int result = asn1::find_attribute(slot, type, &index);
  if (result != ASN1_OK) return result;
  try {
    std::vector<uint8_t> value;
    result = asn1::encode_growing(
        [&](uint8_t* bytes, uint32_t* size) { return GetRsaAttributesAttributeValue(slot, index, 0, bytes, size); },
        kWorkingSize, &value);
    if (result != ASN1_OK) return result;
    return DecodeX509Extensions(value.data(), static_cast<uint32_t>(value.size()), out);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // extern "C"
