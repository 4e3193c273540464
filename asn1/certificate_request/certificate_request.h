// The PKCS#10 request for a suite key: the subject's three texts as
// UTF8String commonName, roleOccupant and organizationName; the key's
// record as a GOST R 34.10-2001 key on the record's own parameter set; the
// key's identifier in the suite's key-identifier extension, inside an
// extensionRequest; signed with GOST R 34.11-94 and R 34.10-2001. One body
// for every caller: each hands in the ASN.1 functions as it reaches them
// and the calls on its key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/conversions/conversions_api.h"

namespace certificate_request {

// Length-prefixed object identifiers (one length byte, then the contents).
extern const std::uint8_t kGost2001SignatureOid[7];  // 1.2.643.2.2.19, the key's algorithm
extern const std::uint8_t kExtensionRequestOid[10];  // 1.2.840.113549.1.9.14

struct Asn1Calls {
  decltype(&::CreatePKCS10CertReq) create_request;
  decltype(&::FreePKCS10CertReq) free_request;
  decltype(&::SetPKCS10CertReqVersion) set_version;
  decltype(&::GetPKCS10CertReqSubject) subject;
  decltype(&::ClearX509Name) clear_name;
  decltype(&::AddX509NameEntry) add_name_entry;
  decltype(&::SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters) set_key_algorithm;
  decltype(&::ConvertTorvexPublicKeyToX509) record_to_x509;
  decltype(&::EncodeGostR34102001PublicKey) encode_public_key;
  decltype(&::SetPKCS10CertReqPublicKey) set_public_key;
  decltype(&::GetPKCS10CertReqAttributes) attributes;
  decltype(&::ClearRsaAttributes) clear_attributes;
  decltype(&::EncodeExtensionTorvexKeyIdentifier) encode_key_identifier;
  decltype(&::CreateX509Extensions) create_extensions;
  decltype(&::AddX509ExtensionsExtension) add_extension;
  decltype(&::EncodeX509Extensions) encode_extensions;
  decltype(&::FreeX509Extensions) free_extensions;
  decltype(&::AddRsaAttributesAttribute) add_attribute;
  decltype(&::AddRsaAttributesAttributeValue) add_attribute_value;
  decltype(&::GetPKCS10CertReqToBeSignedPart) to_be_signed;
  decltype(&::ConvertTorvexSignatureToX509) signature_to_x509;
  decltype(&::SetPKCS10CertReqSignatureAlgorithmOidAndParameters) set_signature_algorithm;
  decltype(&::SetPKCS10CertReqSignature) set_signature;
  decltype(&::EncodePKCS10CertReq) encode_request;
};

// The subject's texts, UTF-8, as they go into the name.
struct Subject {
  std::string common_name;
  std::string role_occupant;
  std::string organisation;
};

// What the caller does with its key; each answers 0 or the code that ends
// the build.
struct KeyCalls {
  // The key's identifier, UTF-8, asked for once the key is in the request.
  std::function<int(std::string& identifier)> identifier;
  // The signature of the bytes in the crypto core's form (r, s; 64 bytes).
  std::function<int(const std::uint8_t* bytes, std::uint32_t length, std::uint8_t (&signature)[64])> sign;
};

// The DER of the signed request. 0, or the first failing step's code; the
// request and the extension list are freed on every path.
int build_request(const Asn1Calls& asn1, const std::uint8_t* record, std::uint32_t record_length,
                  const Subject& subject, const KeyCalls& key, std::vector<std::uint8_t>& der);

// The size query of the ASN.1 library (a call without a buffer gives the
// size, a second fills it) into a vector.
template <typename Query>
int query_bytes(Query query, std::vector<std::uint8_t>& out) {
  std::uint32_t size = 0;
  int result = query(nullptr, &size);
  if (result != 0) return result;
  out.resize(size);
  if (size == 0) return 0;
  result = query(out.data(), &size);
  out.resize(result == 0 ? size : 0);
  return result;
}

}  // namespace certificate_request
