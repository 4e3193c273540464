// The PKCS#10 request for the session's key: the subject's three texts
// (code page 1251) and the caller's public-key record, through the one
// request body over the bound ASN.1 library, signed with the session's key,
// as PEM.
#include <cstring>
#include <string>
#include <vector>

#include "asn1/certificate_request/certificate_request.h"
#include "cms/binding/asn1_binding.h"
#include "cms/binding/core_binding.h"
#include "cms/binding/export_guard.h"
#include "cms/cms_api.h"
#include "cms/session/session.h"
#include "platform/codepage.h"

namespace {

constexpr int kKeyIdentifierBuffer = 50;

// The table is filled by position, so an entry has to stand where Asn1Calls declares its
// counterpart. It is built on the first call and shared by later requests.
const certificate_request::Asn1Calls& request_calls() {
  static const certificate_request::Asn1Calls calls = {
      CMS_ASN1(CreatePKCS10CertReq),
      CMS_ASN1(FreePKCS10CertReq),
      CMS_ASN1(SetPKCS10CertReqVersion),
      CMS_ASN1(GetPKCS10CertReqSubject),
      CMS_ASN1(ClearX509Name),
      CMS_ASN1(AddX509NameEntry),
      CMS_ASN1(SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters),
      CMS_ASN1(ConvertTorvexPublicKeyToX509),
      CMS_ASN1(EncodeGostR34102001PublicKey),
      CMS_ASN1(SetPKCS10CertReqPublicKey),
      CMS_ASN1(GetPKCS10CertReqAttributes),
      CMS_ASN1(ClearRsaAttributes),
      CMS_ASN1(EncodeExtensionTorvexKeyIdentifier),
      CMS_ASN1(CreateX509Extensions),
      CMS_ASN1(AddX509ExtensionsExtension),
      CMS_ASN1(EncodeX509Extensions),
      CMS_ASN1(FreeX509Extensions),
      CMS_ASN1(AddRsaAttributesAttribute),
      CMS_ASN1(AddRsaAttributesAttributeValue),
      CMS_ASN1(GetPKCS10CertReqToBeSignedPart),
      CMS_ASN1(ConvertTorvexSignatureToX509),
      CMS_ASN1(SetPKCS10CertReqSignatureAlgorithmOidAndParameters),
      CMS_ASN1(SetPKCS10CertReqSignature),
      CMS_ASN1(EncodePKCS10CertReq),
  };
  return calls;
}

// The two code pages meet in wide text, so the result can be longer in bytes than the input: a
// Cyrillic letter is one byte in 1251 and two in UTF-8.
std::string utf8_of_1251(const std::string& text) {
  return platform::from_wide(platform::to_wide(text, platform::CodePage::cp1251), platform::CodePage::utf8);
}

// A subject text: at most `limit` characters, trailing blanks cut, from
// 1251 to UTF-8.
std::string subject_text(const char* text, std::size_t limit) {
  // strnlen keeps the read within the limit, so a longer or unterminated text is cut rather than
  // overrun. The limit counts 1251 bytes before blanks are cut: 50 Cyrillic letters pass whole and
  // leave as 100 UTF-8 bytes.
  std::string bytes = text == nullptr ? std::string() : std::string(text, strnlen(text, limit));
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return utf8_of_1251(bytes);
}

// The session key's identifier (code page 866) through 1251 to UTF-8.
int session_key_identifier(std::string& identifier) {
  const cms::Session& s = cms::session();
  const cms::CoreFunctions& f = cms::core();
  // The entry is looked up in the bound core and can be absent, so it is tested before the call.
  if (f.elgkey_getid == nullptr) return CMS_ERR_CORE_LEVEL;
  char id[kKeyIdentifierBuffer] = {};
  // Goes in as the buffer's capacity; the text's end is found below by its terminator, not from
  // this value.
  int id_size = sizeof id;
  const int result = f.elgkey_getid(s.context, s.key, id, &id_size);
  if (result != CMS_OK) return result;
  // Bounded by the buffer, in case the identifier fills it with no terminator.
  const std::string text(id, strnlen(id, sizeof id));
  // The detour through 1251 limits the identifier to that page's characters; the box-drawing signs
  // of 866, for one, have no place in it.
  identifier = utf8_of_1251(
      platform::from_wide(platform::to_wide(text, platform::CodePage::cp866), platform::CodePage::cp1251));
  return CMS_OK;
}

// The signature stays in the core's byte order, unlike in sign_signed_attributes; the request body
// is given ConvertTorvexSignatureToX509 among its calls.
int sign_with_session_key(const uint8_t* bytes, uint32_t length, uint8_t (&signature)[64]) {
  const cms::Session& s = cms::session();
  const cms::CoreFunctions& f = cms::core();
  if (f.sign_buf == nullptr) return CMS_ERR_CORE_LEVEL;
  int size = sizeof signature;
  return f.sign_buf(s.context, s.key, bytes, static_cast<int>(length), signature, &size);
}

}  // namespace

extern "C" int CreateBufferCertificateRequest(const uint8_t* publicKeyRecord, uint32_t recordLength,
                                              const char* commonName, const char* secondText,
                                              const char* organization, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // Comes before the build because both key callbacks take their entries from cms::core().
  int result = cms::bind_core(nullptr, 0);
  if (result != CMS_OK) return result;
  if (inOutLength == nullptr) return CMS_ERR_PARAM;
  const certificate_request::Subject subject{subject_text(commonName, 50), subject_text(secondText, 100),
                                             subject_text(organization, 100)};
  const certificate_request::KeyCalls key{session_key_identifier, sign_with_session_key};
  std::vector<uint8_t> der;
  result = certificate_request::build_request(request_calls(), publicKeyRecord, recordLength, subject, key, der);
  if (result != CMS_OK) return result;
  // The buffer and its length are first used here, so a call that only asks for the size has
  // already built and signed a whole request.
  return CMS_ASN1(EncodePem)(der.data(), static_cast<uint32_t>(der.size()), "CERTIFICATE REQUEST", out, inOutLength);
}
