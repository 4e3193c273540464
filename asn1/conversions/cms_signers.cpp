/*
 * Opens a CMS signature down to its SignedData and wraps a SignedData up again. Reading decodes
 * the outer ContentInfo from a copy, checks its type, takes the content out as bytes and decodes
 * those; wrapping runs the same steps backwards. The outer structure is held by an owning pointer,
 * so each early return frees it.
 */
#include "asn1/conversions/cms_signers.h"

#include <cstring>
#include <memory>
#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/time/library_time.h"

namespace asn1 {
bool oid_equals(const uint8_t* oid, uint32_t size, const char* dotted) {
  // The first octet counts the ones after it, so an identifier of 9 octets takes 10. Comparing
  // sizes first keeps memcmp inside both buffers.
  uint8_t expected[kPrefixedOidCapacity];
  prefixed_oid_from_text(dotted, expected);
  return size == expected[0] + 1u && std::memcmp(oid, expected, size) == 0;
}

int decode_signed_data(const uint8_t* data, uint32_t length, SignedData* out) {
  if (data == nullptr || length == 0) return ASN1_ERR_DECODE;
  std::vector<uint8_t> copy(data, data + length);
  CmsContentInfo* raw = nullptr;
  int result = DecodeCmsContentInfo(copy.data(), length, &raw);
  if (result != ASN1_OK) return result;
  ContentInfo ci(raw);
  uint8_t type[kPrefixedOidCapacity];
  uint32_t type_size = sizeof type;
  result = GetCmsContentInfoTypeOid(ci.get(), type, &type_size);
  if (result != ASN1_OK) return result;
  if (!oid_equals(type, type_size, kOidSignedData)) return ASN1_ERR_NOT_SIGNED_DATA;
  std::vector<uint8_t> content;
  // The content lies within the signature, so the input's length serves as the first guess for the
  // buffer.
  result = encode_growing([&](uint8_t* o, uint32_t* s) { return GetCmsContentInfoContent(ci.get(), o, s); }, length,
                          &content);
  if (result != ASN1_OK) return result;
  if (content.empty()) return ASN1_ERR_DECODE;
  CmsSignedData* sd = nullptr;
  result = DecodeCmsSignedData(content.data(), static_cast<uint32_t>(content.size()), &sd);
  // Ownership passes to out whatever the result, replacing what it held; the earlier returns leave
  // out alone.
  out->reset(sd);
  return result;
}

int wrap_signed_data(const CmsSignedData* sd, uint8_t* out, uint32_t* size) {
  std::vector<uint8_t> der;
  int result = encode_growing([&](uint8_t* o, uint32_t* s) { return EncodeCmsSignedData(sd, o, s); }, 1024, &der);
  if (result != ASN1_OK) return result;
  CmsContentInfo* raw = nullptr;
  result = CreateCmsContentInfo(&raw);
  if (result != ASN1_OK) return result;
  ContentInfo ci(raw);
  uint8_t type[kPrefixedOidCapacity];
  prefixed_oid_from_text(kOidSignedData, type);
  result = SetCmsContentInfoTypeOid(ci.get(), type);
  if (result == ASN1_OK) result = SetCmsContentInfoContent(ci.get(), der.data(), static_cast<uint32_t>(der.size()));
  if (result != ASN1_OK) return result;
  return EncodeCmsContentInfo(ci.get(), out, size);
}

}  // namespace asn1
