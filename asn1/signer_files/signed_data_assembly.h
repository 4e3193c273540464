// The one body that assembles a CMS SignedData around a signature made
// elsewhere, for both libraries: a new SignedData, or an existing
// signature given one more signer (its content checked against the given
// one), the content, the certificates, the signer, all wrapped in a
// ContentInfo. Each library hands in the ASN.1 functions as it reaches
// them, and the steps it takes its own way (which certificates go in, how
// the signer's certificate is had, its signed and unsigned attributes).
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/signer_files/signer_files.h"

namespace signer_files {

// What assembling takes beyond the reading calls of Asn1Calls.
struct AssemblyCalls {
  decltype(&::CreateCmsSignedData) create_signed_data;
  decltype(&::SetCmsSignedDataVersion) set_version;
  decltype(&::AddCmsSignedDataDigestAlgorithmOidAndParameters) add_digest_algorithm;
  decltype(&::SetCmsSignedDataContentTypeOid) set_content_type;
  decltype(&::SetCmsSignedDataContent) set_content;
  decltype(&::AddCmsSignedDataSignerInfo) add_signer_info;
  decltype(&::SetCmsSignerInfoVersion) set_signer_version;
  decltype(&::GetCertificateIssuer) certificate_issuer;
  decltype(&::GetCertificateSerialNumber) certificate_serial;
  decltype(&::SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber) set_signer_identifier;
  decltype(&::SetCmsSignerInfoDigestAlgorithmOidAndParameters) set_signer_digest_algorithm;
  decltype(&::SetCmsSignerInfoSignatureAlgorithmOidAndParameters) set_signer_signature_algorithm;
  decltype(&::SetCmsSignerInfoSignature) set_signature;
};

// The parts and the library's own steps; each step answers 0 or a code
// that ends the assembly.
class SignedDataParts {
 public:
  virtual ~SignedDataParts() = default;

  const std::uint8_t* content = nullptr;
  std::uint32_t content_length = 0;
  // Without content: true keeps an existing signature's content (the ASN.1
  // library), false drops it and the result is detached (the CMS library).
  bool keep_existing_content = false;
  // An existing SignedData gets version 1 and the digest algorithm again
  // (the ASN.1 library lists it once more for every signer).
  bool existing_gets_digest_algorithm = false;
  const std::uint8_t* digest_oid = nullptr;
  const std::uint8_t* digest_parameters = nullptr;
  std::uint32_t digest_parameters_length = 0;
  const std::uint8_t* signature_oid = nullptr;
  const std::uint8_t* signature_parameters = nullptr;
  std::uint32_t signature_parameters_length = 0;
  const std::uint8_t* signature = nullptr;
  std::uint32_t signature_length = 0;
  // A DER or PEM ContentInfo to add the signer to; null or length 0: new.
  const std::uint8_t* existing = nullptr;
  std::uint32_t existing_length = 0;

  // The certificates put into the SignedData, before the signer.
  virtual int add_certificates(CmsSignedData* sd) = 0;
  // The signer's certificate, held by the parts.
  virtual int signer_certificate(Certificate** certificate) = 0;
  virtual int signed_attributes(CmsSignerInfo* si) = 0;
  virtual int unsigned_attributes(CmsSignerInfo* si) = 0;
};

// The ContentInfo by the size query on (out, size), or into a vector. 320
// when an existing signature's content differs from the given content,
// 314 when it is other than SignedData; the ASN.1 functions' codes.
int assemble_signed_data(const Asn1Calls& asn1, const AssemblyCalls& build, SignedDataParts& parts,
                         std::uint8_t* out, std::uint32_t* size);
int assemble_signed_data(const Asn1Calls& asn1, const AssemblyCalls& build, SignedDataParts& parts,
                         std::vector<std::uint8_t>& out);

}  // namespace signer_files
