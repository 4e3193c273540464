// Exports of SignedData: the whole structure, its version, digest
// algorithms, encapsulated content and signer list.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/values/list_slot.h"

namespace {

using asn1::kSignedDataDescriptor;
using asn1::record_slots;

// Returns the address of the list pointer, so the same helper serves reads, which dereference it,
// and the calls that make or clear the list.
Asn1List** slot_of(const CmsSignedData* sd, asn1::SignedDataField field) {
  return reinterpret_cast<Asn1List**>(&record_slots(sd)[field]);
}

// The encapContentInfo record, made when absent.
void** encap_of(CmsSignedData* sd) {
  // For setters only. The getters read the slot themselves, so that asking for a missing field
  // does not create the record.
  return asn1::record_in_slot(&record_slots(sd)[asn1::kEncapContentInfo], &asn1::kEncapContentInfoDescriptor);
}

// The list's descriptor, not the signer's: list helpers take this one, while single signers are
// created and freed with kSignerInfoDescriptor.
const Asn1TypeDescriptor* signer_list() { return kSignedDataDescriptor.members[asn1::kSignerInfos]; }
const Asn1TypeDescriptor* digest_list() { return kSignedDataDescriptor.members[asn1::kDigestAlgorithms]; }

}  // namespace

extern "C" {

// The caller owns the new value and releases it with FreeCmsSignedData.
int CreateCmsSignedData(CmsSignedData** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kSignedDataDescriptor, reinterpret_cast<void**>(out), true);
}

// Frees by the descriptor's layout, so signers obtained from this SignedData must not be used
// afterwards.
int FreeCmsSignedData(CmsSignedData* sd) {
  asn1::free_value(&kSignedDataDescriptor, sd);
  return ASN1_OK;
}

int DecodeCmsSignedData(const uint8_t* data, uint32_t length, CmsSignedData** out) {
  return asn1::decode_checked(data, length, &kSignedDataDescriptor, reinterpret_cast<void**>(out));
}

int EncodeCmsSignedData(const CmsSignedData* sd, uint8_t* out, uint32_t* size) {
  return asn1::encode_checked(sd, &kSignedDataDescriptor, out, size);
}

// Also GetCmsEnvelopedDataVersion and GetKeyTransVersion: the first field.
int GetCmsSignedDataVersion(const void* handle, int* version) {
  // The handle is untyped because SignedData, EnvelopedData and KeyTrans all keep their version in
  // slot 0. Nothing checks the type: a record with something else in its first slot would have
  // that read as a version.
  if (handle == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_version_field(&record_slots(handle)[0], version);
}

int SetCmsSignedDataVersion(void* handle, int version) {
  if (handle == nullptr) return ASN1_ERR_PARAM;
  return asn1::set_version_field(&record_slots(handle)[0], version);
}

// A missing list counts as 0, though reading an element from it gives ASN1_ERR_ABSENT.
int GetCmsSignedDataDigestAlgorithmsCount(const CmsSignedData* sd, uint32_t* count) {
  if (sd == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = asn1::slot_count(slot_of(sd, asn1::kDigestAlgorithms));
  return ASN1_OK;
}

int GetCmsSignedDataDigestAlgorithmOidAndParameters(const CmsSignedData* sd, uint32_t index, uint8_t* oid,
                                                    uint32_t* oidSize, uint8_t* params, uint32_t* paramsSize) {
  if (sd == nullptr || paramsSize == nullptr) return ASN1_ERR_PARAM;
  const Asn1List* list = *slot_of(sd, asn1::kDigestAlgorithms);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  // Valid indexes run from 0 to count - 1: with 2 algorithms, index 2 gives ASN1_ERR_PARAM.
  if (index >= list->count) return ASN1_ERR_PARAM;
  return asn1::get_algorithm_identifier(list->items[index], oid, oidSize, params, paramsSize);
}

int AddCmsSignedDataDigestAlgorithmOidAndParameters(CmsSignedData* sd, const uint8_t* oid, const uint8_t* params,
                                                    uint32_t length) {
  if (sd == nullptr || oid == nullptr) return ASN1_ERR_PARAM;
  // An AlgorithmIdentifier has two slots, the algorithm and its parameters.
  void* record = asn1::allocate_node(2 * sizeof(void*));
  if (record == nullptr) return ASN1_ERR_NO_MEMORY;
  int result = asn1::set_algorithm_identifier(record, oid, params, length);
  Asn1List* list = asn1::slot_list(slot_of(sd, asn1::kDigestAlgorithms));
  // The record is appended only once it is complete, so a bad OID or bad parameters never reach
  // the list.
  if (result == ASN1_OK && (list == nullptr || !asn1::list_append(list, record))) result = ASN1_ERR_NO_MEMORY;
  // After a successful append the list owns the record. On every failure it still belongs to this
  // function and has to be freed here.
  if (result != ASN1_OK) asn1::free_value(&asn1::kAlgorithmIdentifierDescriptor, record);
  return result;
}

int ClearCmsSignedDataDigestAlgorithms(CmsSignedData* sd) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  return asn1::clear_list_slot(digest_list(), slot_of(sd, asn1::kDigestAlgorithms));
}

int GetCmsSignedDataContentTypeOid(const CmsSignedData* sd, uint8_t* out, uint32_t* size) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  void* const* encap = static_cast<void* const*>(record_slots(sd)[asn1::kEncapContentInfo]);
  // No encapContentInfo means no content type, which is an error here, while
  // GetCmsSignedDataContent reports the same state as empty content.
  if (encap == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_oid_field(&encap[asn1::kEContentType], out, size);
}

int SetCmsSignedDataContentTypeOid(CmsSignedData* sd, const uint8_t* oid) {
  if (sd == nullptr || oid == nullptr) return ASN1_ERR_PARAM;
  void** encap = encap_of(sd);
  if (encap == nullptr) return ASN1_ERR_NO_MEMORY;
  return asn1::set_oid_field(&encap[asn1::kEContentType], oid);
}

// Content is optional in a SignedData, as with a detached signature, so its absence is reported as
// size 0 with ASN1_OK.
int GetCmsSignedDataContent(const CmsSignedData* sd, uint8_t* out, uint32_t* size) {
  if (sd == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void* const* encap = static_cast<void* const*>(record_slots(sd)[asn1::kEncapContentInfo]);
  if (encap == nullptr || encap[asn1::kEContent] == nullptr) {
    *size = 0;
    return ASN1_OK;
  }
  return asn1::get_bytes_field(&encap[asn1::kEContent], out, size);
}

int SetCmsSignedDataContent(CmsSignedData* sd, const uint8_t* data, uint32_t length) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  // The record is made before data is looked at, so clearing the content of a new SignedData still
  // leaves it with an encapContentInfo.
  void** encap = encap_of(sd);
  if (encap == nullptr) return ASN1_ERR_NO_MEMORY;
  // Null data or length 0 removes the content instead of storing an empty string, so afterwards
  // the getter takes its absent path.
  if (data == nullptr || length == 0) {
    asn1::free_scalar(static_cast<Asn1ScalarValue*>(encap[asn1::kEContent]));
    // The getter tests this slot for null, so it must not keep the freed pointer.
    encap[asn1::kEContent] = nullptr;
    return ASN1_OK;
  }
  return asn1::set_bytes_field(&encap[asn1::kEContent], ASN1_KIND_OCTET_STRING, data, length);
}

int GetCmsSignedDataSignerInfosCount(const CmsSignedData* sd, uint32_t* count) {
  if (sd == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = asn1::slot_count(slot_of(sd, asn1::kSignerInfos));
  return ASN1_OK;
}

// The signer returned is the list's own entry, not a copy. Changes to it change the SignedData,
// and it must not be passed to FreeCmsSignerInfo.
int GetCmsSignedDataSignerInfo(CmsSignedData* sd, uint32_t index, CmsSignerInfo** out) {
  if (sd == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  const Asn1List* list = *slot_of(sd, asn1::kSignerInfos);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  *out = static_cast<CmsSignerInfo*>(list->items[index]);
  return ASN1_OK;
}

// Creates an empty signer inside the list and lends it to the caller to fill in. The list must
// already exist; it is not made here, and its absence gives ASN1_ERR_ABSENT.
int AddCmsSignedDataSignerInfo(CmsSignedData* sd, CmsSignerInfo** out) {
  if (sd == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  Asn1List* list = *slot_of(sd, asn1::kSignerInfos);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  void* signer = nullptr;
  const int result = asn1::create_value(&asn1::kSignerInfoDescriptor, &signer, true);
  if (result != ASN1_OK) return result;
  // *out is set only after the append, so a failed call never hands out a signer that has been
  // freed.
  if (!asn1::list_append(list, signer)) {
    asn1::free_value(&asn1::kSignerInfoDescriptor, signer);
    return ASN1_ERR_NO_MEMORY;
  }
  *out = static_cast<CmsSignerInfo*>(signer);
  return ASN1_OK;
}

// A pointer obtained earlier for this signer must not be used after the call.
int DeleteCmsSignedDataSignerInfo(CmsSignedData* sd, uint32_t index) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  Asn1List* list = *slot_of(sd, asn1::kSignerInfos);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  asn1::remove_list_item(signer_list(), list, index);
  return ASN1_OK;
}

int ClearCmsSignedDataSignerInfos(CmsSignedData* sd) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  return asn1::clear_list_slot(signer_list(), slot_of(sd, asn1::kSignerInfos));
}

// Makes a signer outside any SignedData, which its caller must free. to_be_signed uses one to
// encode attributes; for a signer that belongs to a SignedData, use AddCmsSignedDataSignerInfo.
int CreateCmsSignerInfo(CmsSignerInfo** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&asn1::kSignerInfoDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeCmsSignerInfo(CmsSignerInfo* si) {
  asn1::free_value(&asn1::kSignerInfoDescriptor, si);
  return ASN1_OK;
}

}  // extern "C"

extern "C" {

// These four forward to the SignedData versions, which work on slot 0 of whatever record they get.
// They hold only as long as version stays the first field of both types.
int GetCmsEnvelopedDataVersion(const void* handle, int* version) { return GetCmsSignedDataVersion(handle, version); }

int SetCmsEnvelopedDataVersion(void* handle, int version) { return SetCmsSignedDataVersion(handle, version); }

int GetKeyTransVersion(const void* handle, int* version) { return GetCmsSignedDataVersion(handle, version); }

int SetKeyTransVersion(void* handle, int version) { return SetCmsSignedDataVersion(handle, version); }

}  // extern "C"
