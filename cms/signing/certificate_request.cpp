// The PKCS#10 request for the session's key: the subject's three texts
// (code page 1251) as UTF8String attributes, the caller's public-key record
// on its own parameter set, the key's identifier in the suite's extension
// inside an extensionRequest, signed with the session's key, as PEM.
#include <cstring>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/binding/export_guard.h"
#include "cms/session/session.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/signing/signing_identifiers.h"
#include "platform/codepage.h"

namespace {

constexpr int kUtf8String = 12;
constexpr int kKeyIdentifierBuffer = 50;
constexpr uint32_t kRecordLength = 256;
constexpr int kRecordLetter = 254;

// SEQUENCE { public-key parameter set, GOST R 34.11-94 CryptoPro parameters }
// for the letter of a key record; a record without a letter is on set B.
std::vector<uint8_t> public_key_parameters(uint8_t letter) {
  uint8_t set[2];
  switch (letter) {
    case 'A': set[0] = 0x23, set[1] = 0x01; break;
    case 'C': set[0] = 0x23, set[1] = 0x03; break;
    case 'X': set[0] = 0x24, set[1] = 0x00; break;
    case 'Y': set[0] = 0x24, set[1] = 0x01; break;
    default: set[0] = 0x23, set[1] = 0x02; break;
  }
  return {0x30, 0x12, 0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, set[0], set[1],
          0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};
}

// A subject text: at most `limit` characters, trailing blanks cut, from
// 1251 to UTF-8 through the platform's tables.
std::string subject_text(const char* text, std::size_t limit) {
  std::string bytes = text == nullptr ? std::string() : std::string(text, strnlen(text, limit));
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return platform::from_wide(platform::to_wide(bytes, platform::CodePage::cp1251), platform::CodePage::utf8);
}

int add_subject(Pkcs10CertReq* request, const char* commonName, const char* secondText, const char* organization) {
  X509Name* subject = nullptr;
  int result = CMS_ASN1(GetPKCS10CertReqSubject)(request, &subject);
  if (result != CMS_OK) return result;
  if ((result = CMS_ASN1(ClearX509Name)(subject)) != CMS_OK) return result;
  const struct {
    const char* text;
    std::size_t limit;
    const uint8_t* type;
  } entries[] = {{commonName, 50, cms::kCommonNameOid},
                 {secondText, 100, cms::kSecondTextOid},
                 {organization, 100, cms::kOrganizationOid}};
  for (const auto& entry : entries) {
    const std::string value = subject_text(entry.text, entry.limit);
    result = CMS_ASN1(AddX509NameEntry)(subject, reinterpret_cast<const uint8_t*>(value.data()),
                                        static_cast<uint32_t>(value.size()), kUtf8String, entry.type, 1);
    if (result != CMS_OK) return result;
  }
  return CMS_OK;
}

int set_public_key(Pkcs10CertReq* request, const uint8_t* record, uint32_t length) {
  uint8_t key[64];
  uint32_t key_size = sizeof key;
  int result = CMS_ASN1(ConvertTorvexPublicKeyToX509)(record, length, key, &key_size);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> wrapped;
  result = cms::query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(EncodeGostR34102001PublicKey)(key, key_size, out, size); },
      wrapped);
  if (result != CMS_OK) return result;
  if ((result = CMS_ASN1(SetPKCS10CertReqPublicKey)(request, wrapped.data(), static_cast<uint32_t>(wrapped.size()))) !=
      CMS_OK)
    return result;
  const std::vector<uint8_t> parameters = public_key_parameters(length == kRecordLength ? record[kRecordLetter] : 0);
  return CMS_ASN1(SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters)(
      request, cms::kGost2001SignatureOid, parameters.data(), static_cast<uint32_t>(parameters.size()));
}

// The session key's identifier (code page 866) through 1251 to UTF-8, in
// the suite's extension, as the one value of an extensionRequest.
int set_key_identifier(Pkcs10CertReq* request) {
  const cms::Session& s = cms::session();
  const cms::CoreFunctions& f = cms::core();
  if (f.elgkey_getid == nullptr) return CMS_ERR_CORE_LEVEL;
  char id[kKeyIdentifierBuffer] = {};
  int id_size = sizeof id;
  int result = f.elgkey_getid(s.context, s.key, id, &id_size);
  if (result != CMS_OK) return result;
  const std::string text(id, strnlen(id, sizeof id));
  const std::string in_1251 =
      platform::from_wide(platform::to_wide(text, platform::CodePage::cp866), platform::CodePage::cp1251);
  const std::string utf8 =
      platform::from_wide(platform::to_wide(in_1251, platform::CodePage::cp1251), platform::CodePage::utf8);
  std::vector<uint8_t> value;
  result = cms::query_bytes(
      [&](uint8_t* out, uint32_t* size) {
        return CMS_ASN1(EncodeExtensionTorvexKeyIdentifier)(reinterpret_cast<const uint8_t*>(utf8.data()),
                                                            static_cast<uint32_t>(utf8.size()), out, size);
      },
      value);
  if (result != CMS_OK) return result;
  X509Extensions* extensions = nullptr;
  if ((result = CMS_ASN1(CreateX509Extensions)(&extensions)) != CMS_OK) return result;
  std::vector<uint8_t> list;
  result = CMS_ASN1(AddX509ExtensionsExtension)(extensions, cms::kKeyIdentifierExtensionOid, 0, value.data(),
                                                static_cast<uint32_t>(value.size()));
  if (result == CMS_OK)
    result = cms::query_bytes(
        [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(EncodeX509Extensions)(extensions, out, size); }, list);
  CMS_ASN1(FreeX509Extensions)(extensions);
  if (result != CMS_OK) return result;
  RsaAttributes* attributes = nullptr;
  if ((result = CMS_ASN1(GetPKCS10CertReqAttributes)(request, &attributes)) != CMS_OK) return result;
  if ((result = CMS_ASN1(ClearRsaAttributes)(attributes)) != CMS_OK) return result;
  uint32_t index = 0;
  if ((result = CMS_ASN1(AddRsaAttributesAttribute)(attributes, cms::kExtensionRequestOid, &index)) != CMS_OK)
    return result;
  return CMS_ASN1(AddRsaAttributesAttributeValue)(attributes, index, list.data(), static_cast<uint32_t>(list.size()));
}

int sign_request(Pkcs10CertReq* request) {
  const cms::Session& s = cms::session();
  const cms::CoreFunctions& f = cms::core();
  if (f.sign_buf == nullptr) return CMS_ERR_CORE_LEVEL;
  std::vector<uint8_t> to_be_signed;
  int result = cms::query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetPKCS10CertReqToBeSignedPart)(request, out, size); },
      to_be_signed);
  if (result != CMS_OK) return result;
  uint8_t core_form[64];
  int size = sizeof core_form;
  result = f.sign_buf(s.context, s.key, to_be_signed.data(), static_cast<int>(to_be_signed.size()), core_form, &size);
  if (result != CMS_OK) return result;
  uint8_t signature[64];
  uint32_t signature_size = sizeof signature;
  if ((result = CMS_ASN1(ConvertTorvexSignatureToX509)(core_form, 64, signature, &signature_size)) != CMS_OK)
    return result;
  result = CMS_ASN1(SetPKCS10CertReqSignatureAlgorithmOidAndParameters)(request, cms::kGost94With2001Oid, nullptr, 0);
  if (result != CMS_OK) return result;
  return CMS_ASN1(SetPKCS10CertReqSignature)(request, signature, signature_size);
}

int build_request(Pkcs10CertReq* request, const uint8_t* record, uint32_t recordLength, const char* commonName,
                  const char* secondText, const char* organization, std::vector<uint8_t>& der) {
  int result = CMS_ASN1(SetPKCS10CertReqVersion)(request, 0);
  if (result == CMS_OK) result = add_subject(request, commonName, secondText, organization);
  if (result == CMS_OK) result = set_public_key(request, record, recordLength);
  if (result == CMS_OK) result = set_key_identifier(request);
  if (result == CMS_OK) result = sign_request(request);
  if (result != CMS_OK) return result;
  return cms::query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(EncodePKCS10CertReq)(request, out, size); }, der);
}

}  // namespace

extern "C" int CreateBufferCertificateRequest(const uint8_t* publicKeyRecord, uint32_t recordLength,
                                              const char* commonName, const char* secondText,
                                              const char* organization, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  int result = cms::bind_core(nullptr, 0);
  if (result != CMS_OK) return result;
  if (inOutLength == nullptr) return CMS_ERR_PARAM;
  Pkcs10CertReq* request = nullptr;
  if ((result = CMS_ASN1(CreatePKCS10CertReq)(&request)) != CMS_OK) return result;
  std::vector<uint8_t> der;
  result = build_request(request, publicKeyRecord, recordLength, commonName, secondText, organization, der);
  CMS_ASN1(FreePKCS10CertReq)(request);
  if (result != CMS_OK) return result;
  return CMS_ASN1(EncodePem)(der.data(), static_cast<uint32_t>(der.size()), "CERTIFICATE REQUEST", out, inOutLength);
}
