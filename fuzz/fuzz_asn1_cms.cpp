// The ASN.1 library's CMS readers on any bytes: ContentInfo, SignedData,
// SignerInfo, attribute lists, attribute values, PKCS#10 requests,
// EnvelopedData, KeyTransRecipientInfo and GostR3410-KeyTransport. What
// decodes is walked through every getter, encoded, and encoding what that
// decodes to gives the same bytes. The first byte picks the reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/cms/cms_types.h"
#include "asn1/requests/request_types.h"
#include "asn1/time/library_time.h"
#include "asn1/values/list_slot.h"
#include "fuzz/cms_fuzz_support.h"

namespace cms_fuzz {

void attribute_getters(const RsaAttributes* slot) {
  uint32_t count = 0;
  require(GetRsaAttributesAttributesCount(slot, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> type =
        queried([&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeOid(slot, i, out, size); });
    uint32_t found = 0;
    if (!type.empty()) require(FindRsaAttributesAttribute(slot, type.data(), &found) == 0 && found <= i);
    uint32_t values = 0;
    if (GetRsaAttributesAttributeValuesCount(slot, i, &values) != 0) continue;
    for (uint32_t v = 0; v < values; ++v) {
      const std::vector<uint8_t> value =
          queried([&](uint8_t* out, uint32_t* size) { return GetRsaAttributesAttributeValue(slot, i, v, out, size); });
      LibraryTime time{};
      DecodeRsaAttributeSigningTimeValue(value.data(), static_cast<uint32_t>(value.size()), &time);
      queried([&](uint8_t* out, uint32_t* size) {
        return DecodeRsaAttributeMessageDigestValue(value.data(), static_cast<uint32_t>(value.size()), out, size);
      });
    }
  }
}

}  // namespace cms_fuzz

namespace {

using cms_fuzz::attribute_getters;
using cms_fuzz::queried;
using cms_fuzz::require;
using cms_fuzz::require_stable;

void signer_getters(CmsSignerInfo* si) {
  int version = 0;
  GetCmsSignerInfoVersion(si, &version);
  X509Name* issuer = nullptr;
  uint32_t serial_size = 0, key_size = 0;
  if (GetCmsSignerInfoSignerIdentifier(si, &issuer, nullptr, &serial_size, nullptr, &key_size) == 0) {
    std::vector<uint8_t> serial(serial_size + 1), key(key_size + 1);
    require(GetCmsSignerInfoSignerIdentifier(si, &issuer, serial.data(), &serial_size, key.data(), &key_size) == 0);
  }
  uint8_t oid[300];
  uint32_t oid_size = sizeof oid;
  queried([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetCmsSignerInfoDigestAlgorithmOidAndParameters(si, oid, &oid_size, out, size);
  });
  queried([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetCmsSignerInfoSignatureAlgorithmOidAndParameters(si, oid, &oid_size, out, size);
  });
  queried([&](uint8_t* out, uint32_t* size) { return GetCmsSignerInfoSignature(si, out, size); });
  const std::vector<uint8_t> signed_bytes =
      queried([&](uint8_t* out, uint32_t* size) { return GetCmsSignerInfoEncodedSignedAttributes(si, out, size); });
  if (!signed_bytes.empty()) require(signed_bytes[0] == 0x31);
  RsaAttributes* slot = nullptr;
  require(GetCmsSignerInfoSignedAttributes(si, &slot) == 0);
  attribute_getters(slot);
  require(GetCmsSignerInfoUnsignedAttributes(si, &slot) == 0);
  attribute_getters(slot);
}

void signed_data_getters(CmsSignedData* sd) {
  int version = 0;
  GetCmsSignedDataVersion(sd, &version);
  uint32_t count = 0;
  require(GetCmsSignedDataDigestAlgorithmsCount(sd, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t oid[300];
    uint32_t oid_size = sizeof oid;
    queried([&](uint8_t* out, uint32_t* size) {
      oid_size = sizeof oid;
      return GetCmsSignedDataDigestAlgorithmOidAndParameters(sd, i, oid, &oid_size, out, size);
    });
  }
  queried([&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataContentTypeOid(sd, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataContent(sd, out, size); });
  require(GetCmsSignedDataCertificatesCount(sd, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 9;
    queried([&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataEncodedCertificate(sd, i, &kind, out, size); });
    require(kind <= 5);
  }
  require(GetCmsSignedDataCrlsCount(sd, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind = 9;
    queried([&](uint8_t* out, uint32_t* size) { return GetCmsSignedDataEncodedCrl(sd, i, &kind, out, size); });
    require(kind <= 2);
  }
  require(GetCmsSignedDataSignerInfosCount(sd, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    CmsSignerInfo* si = nullptr;
    require(GetCmsSignedDataSignerInfo(sd, i, &si) == 0);
    signer_getters(si);
  }
}

std::vector<uint8_t> extensions_der(const X509Extensions* slot) {
  return queried([&](uint8_t* out, uint32_t* size) { return EncodeX509Extensions(slot, out, size); });
}

void request_getters(Pkcs10CertReq* r) {
  int version = 0;
  GetPKCS10CertReqVersion(r, &version);
  X509Name* subject = nullptr;
  require(GetPKCS10CertReqSubject(r, &subject) == 0);
  queried([&](uint8_t* out, uint32_t* size) { return EncodeX509Name(subject, out, size); });
  uint8_t oid[300];
  uint32_t oid_size = sizeof oid;
  queried([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(r, oid, &oid_size, out, size);
  });
  queried([&](uint8_t* out, uint32_t* size) {
    oid_size = sizeof oid;
    return GetPKCS10CertReqSignatureAlgorithmOidAndParameters(r, oid, &oid_size, out, size);
  });
  queried([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqPublicKey(r, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqPublicKeyGostR3410(r, out, size); });
  queried([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqSignature(r, out, size); });
  RsaAttributes* attributes = nullptr;
  require(GetPKCS10CertReqAttributes(r, &attributes) == 0);
  attribute_getters(attributes);

  // The to-be-signed part is what the whole request begins with.
  const std::vector<uint8_t> tbs =
      queried([&](uint8_t* out, uint32_t* size) { return GetPKCS10CertReqToBeSignedPart(r, out, size); });
  const std::vector<uint8_t> der =
      queried([&](uint8_t* out, uint32_t* size) { return EncodePKCS10CertReq(r, out, size); });
  if (!der.empty()) require(!tbs.empty() && std::search(der.begin(), der.end(), tbs.begin(), tbs.end()) != der.end());

  // Requested extensions set back read the same.
  X509Extensions* extensions = nullptr;
  if (GetPKCS10CertReqExtensions(r, &extensions) != 0) return;
  uint32_t count = 0;
  require(GetX509ExtensionsExtensionsCount(extensions, &count) == 0);
  const std::vector<uint8_t> first = extensions_der(extensions);
  if (!first.empty() && SetPKCS10CertReqExtensions(r, extensions) == 0) {
    X509Extensions* again = nullptr;
    require(GetPKCS10CertReqExtensions(r, &again) == 0);
    require(extensions_der(again) == first);
    FreeX509Extensions(again);
  }
  FreeX509Extensions(extensions);
}

void value_codecs(const uint8_t* data, uint32_t size) {
  LibraryTime a{}, b{};
  int period = 0;
  DecodeRsaAttributeValidityValue(data, size, &a, &b);
  DecodeRsaAttributeValidityPeriodValue(data, size, &period);
  queried([&](uint8_t* out, uint32_t* n) { return DecodeRsaAttributeContentTypeValue(data, size, out, n); });
  queried([&](uint8_t* out, uint32_t* n) { return DecodeRsaAttributeTrevsCertificateValue(data, size, out, n); });
  uint8_t oid[300], value[64];
  uint32_t oid_size = sizeof oid, value_size = sizeof value;
  DecodeRsaAttributeExtSubjInfoValue(data, size, oid, &oid_size, value, &value_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t pick = data[0] % 9;
  std::vector<uint8_t> bytes(data + 1, data + size);
  const auto length = static_cast<uint32_t>(bytes.size());
  switch (pick) {
    case 0: {
      CmsContentInfo* ci = nullptr;
      if (DecodeCmsContentInfo(bytes.data(), length, &ci) != 0) return 0;
      const std::vector<uint8_t> content =
          queried([&](uint8_t* out, uint32_t* n) { return GetCmsContentInfoContent(ci, out, n); });
      queried([&](uint8_t* out, uint32_t* n) { return GetCmsContentInfoTypeOid(ci, out, n); });
      require_stable(&asn1::kContentInfoDescriptor, ci);
      CmsSignedData* sd = nullptr;
      if (!content.empty() && DecodeCmsSignedData(content.data(), static_cast<uint32_t>(content.size()), &sd) == 0) {
        signed_data_getters(sd);
        FreeCmsSignedData(sd);
      }
      FreeCmsContentInfo(ci);
      break;
    }
    case 1: {
      CmsSignedData* sd = nullptr;
      if (DecodeCmsSignedData(bytes.data(), length, &sd) != 0) return 0;
      signed_data_getters(sd);
      require_stable(&asn1::kSignedDataDescriptor, sd);
      FreeCmsSignedData(sd);
      break;
    }
    case 2: {
      void* si = nullptr;
      uint32_t consumed = 0;
      if (Asn1DecodeItem(bytes.data(), length, &asn1::kSignerInfoDescriptor, &si, &consumed) != 0) return 0;
      signer_getters(static_cast<CmsSignerInfo*>(si));
      require_stable(&asn1::kSignerInfoDescriptor, si);
      FreeCmsSignerInfo(static_cast<CmsSignerInfo*>(si));
      break;
    }
    case 3: {
      RsaAttributes* slot = nullptr;
      if (asn1::decode_list_slot(bytes.data(), length, &asn1::kAttributesDescriptor, &slot) != 0) return 0;
      attribute_getters(slot);
      require_stable(&asn1::kAttributesDescriptor, *slot);
      // A copy of the whole list holds as many attributes.
      RsaAttributes copy = nullptr;
      require(AppendRsaAttributes(&copy, slot) == 0);
      uint32_t a = 0, b = 0;
      require(GetRsaAttributesAttributesCount(slot, &a) == 0 && GetRsaAttributesAttributesCount(&copy, &b) == 0);
      require(a == b);
      RemoveRsaAttributes(&copy);
      FreeRsaAttributes(slot);
      break;
    }
    case 4: {
      Pkcs10CertReq* request = nullptr;
      if (DecodePKCS10CertReq(bytes.data(), length, &request) != 0) return 0;
      require_stable(&asn1::kCertificationRequestDescriptor, request);
      request_getters(request);
      require_stable(&asn1::kCertificationRequestDescriptor, request);
      FreePKCS10CertReq(request);
      break;
    }
    case 5:
      cms_fuzz::read_enveloped_data(std::move(bytes));
      break;
    case 6:
      cms_fuzz::read_key_trans(std::move(bytes));
      break;
    case 7:
      cms_fuzz::read_key_transport(std::move(bytes));
      break;
    default:
      value_codecs(bytes.data(), length);
      break;
  }
  return 0;
}
