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
namespace {

constexpr uint32_t kTypeBuffer = 100;
constexpr uint32_t kValueBuffer = 8192;

}  // namespace

bool oid_equals(const uint8_t* oid, uint32_t size, const char* dotted) {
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
  result = encode_growing([&](uint8_t* o, uint32_t* s) { return GetCmsContentInfoContent(ci.get(), o, s); }, length,
                          &content);
  if (result != ASN1_OK) return result;
  if (content.empty()) return ASN1_ERR_DECODE;
  CmsSignedData* sd = nullptr;
  result = DecodeCmsSignedData(content.data(), static_cast<uint32_t>(content.size()), &sd);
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

int delete_signer(uint32_t signer, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  if (signer == 0 || data == nullptr || length == 0 || size == nullptr) return ASN1_ERR_PARAM;
  try {
    SignedData sd;
    int result = decode_signed_data(data, length, &sd);
    if (result != ASN1_OK) return result;
    uint32_t count = 0;
    result = GetCmsSignedDataSignerInfosCount(sd.get(), &count);
    if (result != ASN1_OK) return result;
    if (count < 2 && signer == 1) {
      std::vector<uint8_t> content;
      result = encode_growing([&](uint8_t* o, uint32_t* s) { return GetCmsSignedDataContent(sd.get(), o, s); }, length,
                              &content);
      if (result != ASN1_OK) return result;
      if (content.empty()) return ASN1_ERR_NOT_FOUND;
      return size_query(content.data(), content.size(), out, size);
    }
    if (signer > count) return ASN1_ERR_PARAM;
    result = DeleteCmsSignedDataSignerInfo(sd.get(), signer - 1);
    if (result != ASN1_OK) return result;
    return wrap_signed_data(sd.get(), out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int signer_signing_time(uint32_t signer, const uint8_t* data, uint32_t length, LibraryTime* out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  try {
    SignedData sd;
    int result = decode_signed_data(data, length, &sd);
    if (result != ASN1_OK) return result;
    uint32_t count = 0;
    result = GetCmsSignedDataSignerInfosCount(sd.get(), &count);
    if (result != ASN1_OK) return result;
    if (signer == 0 || signer > count) return ASN1_ERR_NOT_FOUND;
    CmsSignerInfo* si = nullptr;
    result = GetCmsSignedDataSignerInfo(sd.get(), signer - 1, &si);
    if (result != ASN1_OK) return result;
    RsaAttributes* attributes = nullptr;
    result = GetCmsSignerInfoSignedAttributes(si, &attributes);
    if (result != ASN1_OK) return result;
    uint32_t attribute_count = 0;
    if (attributes != nullptr && GetRsaAttributesAttributesCount(attributes, &attribute_count) != ASN1_OK)
      attribute_count = 0;
    std::vector<uint8_t> value(kValueBuffer);
    for (uint32_t i = 0; i < attribute_count; ++i) {
      uint8_t type[kTypeBuffer];
      uint32_t type_size = sizeof type, values = 0, value_size = kValueBuffer;
      if (GetRsaAttributesAttributeOid(attributes, i, type, &type_size) != ASN1_OK ||
          GetRsaAttributesAttributeValuesCount(attributes, i, &values) != ASN1_OK || values != 1 ||
          GetRsaAttributesAttributeValue(attributes, i, 0, value.data(), &value_size) != ASN1_OK)
        return ASN1_ERR_ATTRIBUTE;
      if (oid_equals(type, type_size, kOidSigningTime)) return DecodeTime(value.data(), value_size, out);
    }
    *out = LibraryTime{};
    return ASN1_ERR_NOT_FOUND;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // namespace asn1

extern "C" {

int DeleteBufferCmsSignerInfo(uint32_t signer, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::delete_signer(signer, data, length, out, size);
}

int GetBufferCmsSignatureTime(uint32_t signer, const uint8_t* data, uint32_t length, LibraryTime* out) {
  return asn1::signer_signing_time(signer, data, length, out);
}

}  // extern "C"
