// Exports of extKeyUsage: a SEQUENCE OF KeyPurposeId (OBJECT IDENTIFIER),
// handed over as LengthPrefixedOids.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/value_codec.h"
#include "asn1/oid/oid_value.h"
#include "asn1/values/list_slot.h"

namespace {

// A SEQUENCE OF is described by a single entry, the type that each of its items has.
const Asn1TypeDescriptor* const kPurposeElement[] = {&asn1::kOidDescriptor};
const Asn1TypeDescriptor kExtendedKeyUsage = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE_OF, -1, sizeof(Asn1List),
                                              kPurposeElement, 1, nullptr};

}  // namespace

extern "C" {

// On failure *out is left untouched, so a caller must not rely on it being set to null.
int DecodeExtensionExtendedKeyUsage(const uint8_t* data, uint32_t length, Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue usages(&kExtendedKeyUsage);
  const int result = usages.decode(data, length);
  // release() hands the list over to the caller, who frees it with FreeExtensionExtendedKeyUsage;
  // without it the list would go away with usages.
  if (result == ASN1_OK) *out = static_cast<Asn1List*>(usages.release());
  return result;
}

int EncodeExtensionExtendedKeyUsage(const Asn1List* list, uint8_t* out, uint32_t* size) {
  if (list == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  try {
    // The encoder may throw bad_alloc, which must not leave an extern "C" function for a caller
    // that can't catch it.
    return asn1::encode_size_query(list, &kExtendedKeyUsage, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Creating takes no descriptor, so one creator serves lists of any item type. The item type comes
// in with kExtendedKeyUsage when the list is encoded, freed or shortened.
int CreateExtensionExtendedKeyUsage(Asn1List** out) { return CreateExtensionCrlDistributionPoints(out); }

int FreeExtensionExtendedKeyUsage(Asn1List* list) {
  asn1::free_value(&kExtendedKeyUsage, list);
  return ASN1_OK;
}

int GetExtensionExtendedKeyUsageCount(const Asn1List* list, uint32_t* count) {
  return GetX509NameRdnCount(list, count);
}

int GetExtensionExtendedKeyUsage(const Asn1List* list, uint32_t index, uint8_t* out, uint32_t* size) {
  if (list == nullptr || size == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  const auto* purpose = static_cast<const Asn1ScalarValue*>(list->items[index]);
  // The index is valid but the item is empty, hence ABSENT and not PARAM.
  if (purpose == nullptr) return ASN1_ERR_ABSENT;
  return asn1::oid_value_to_prefixed(purpose, out, size);
}

int AddExtensionExtendedKeyUsage(Asn1List* list, const uint8_t* oid) {
  if (list == nullptr || oid == nullptr) return ASN1_ERR_PARAM;
  Asn1ScalarValue* purpose = asn1::new_oid_value(oid);
  if (purpose == nullptr) return ASN1_ERR_NO_MEMORY;
  // On success the list owns the purpose. On failure it still belongs to this function and has to
  // be freed here.
  if (asn1::list_append(list, purpose)) return ASN1_OK;
  asn1::free_scalar(purpose);
  return ASN1_ERR_NO_MEMORY;
}

int RemoveExtensionExtendedKeyUsage(Asn1List* list, uint32_t index) {
  if (list == nullptr || index >= list->count) return ASN1_ERR_PARAM;
  // The descriptor of the list is passed, not that of the item; the item's type is found through
  // kPurposeElement.
  asn1::remove_list_item(&kExtendedKeyUsage, list, index);
  return ASN1_OK;
}

}  // extern "C"
