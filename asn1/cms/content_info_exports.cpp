// Exports of ContentInfo: the content type and the content kept as its
// complete encoding.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"

namespace {

using asn1::kContentInfoDescriptor;
using asn1::record_slots;

}  // namespace

extern "C" {

// The handle given out is the record itself, an array of two slots for type and content, which the
// other exports index through record_slots.
int CreateCmsContentInfo(CmsContentInfo** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kContentInfoDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeCmsContentInfo(CmsContentInfo* ci) {
  asn1::free_value(&kContentInfoDescriptor, ci);
  return ASN1_OK;
}

int DecodeCmsContentInfo(uint8_t* data, uint32_t length, CmsContentInfo** out) {
  return asn1::decode_pem_or_der(data, length, &kContentInfoDescriptor, reinterpret_cast<void**>(out));
}

int EncodeCmsContentInfo(const CmsContentInfo* ci, uint8_t* out, uint32_t* size) {
  return asn1::encode_checked(ci, &kContentInfoDescriptor, out, size);
}

// A null size and an unset type are told apart in get_oid_field: the first is a parameter error,
// the second ASN1_ERR_ABSENT.
int GetCmsContentInfoTypeOid(const CmsContentInfo* ci, uint8_t* out, uint32_t* size) {
  if (ci == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_oid_field(&record_slots(ci)[asn1::kContentType], out, size);
}

int SetCmsContentInfoTypeOid(CmsContentInfo* ci, const uint8_t* oid) {
  if (ci == nullptr) return ASN1_ERR_PARAM;
  return asn1::set_oid_field(&record_slots(ci)[asn1::kContentType], oid);
}

int GetCmsContentInfoContent(const CmsContentInfo* ci, uint8_t* out, uint32_t* size) {
  if (ci == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void* const* slot = &record_slots(ci)[asn1::kContent];
  // The content is optional, so its absence is a success with size 0, not ASN1_ERR_ABSENT as for
  // the type.
  if (*slot == nullptr) {
    *size = 0;
    return ASN1_OK;
  }
  return asn1::get_bytes_field(slot, out, size);
}

int SetCmsContentInfoContent(CmsContentInfo* ci, const uint8_t* data, uint32_t length) {
  if (ci == nullptr) return ASN1_ERR_PARAM;
  void** slot = &record_slots(ci)[asn1::kContent];
  // Null or empty data removes the content; the slot reset to null is what the getter reports as
  // size 0.
  if (data == nullptr || length == 0) {
    asn1::free_scalar(static_cast<Asn1ScalarValue*>(*slot));
    *slot = nullptr;
    return ASN1_OK;
  }
  // The scalar's kind is the low five bits of the first identifier octet: 0x30, a SEQUENCE, gives
  // 16, and 0x04, an OCTET STRING, gives 4. The whole encoding is copied, header included.
  return asn1::set_bytes_field(slot, data[0] & 0x1F, data, length);
}

int EncodeCmsContentInfoContent(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeGostR34102001PublicKey(data, length, out, size);
}

int DecodeCmsContentInfoContent(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodePublicKeyGostR34102001(data, length, out, size);
}

}  // extern "C"
