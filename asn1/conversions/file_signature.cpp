// One call that assembles a CMS signature from parts computed elsewhere
// (the digest, the signature, the signer's certificate): a new SignedData
// or an existing one with one more signer.
#include <memory>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/attribute_list.h"
#include "asn1/conversions/own_asn1_calls.h"
#include "asn1/oid/oid_tables.h"

namespace {

struct SignedDataFree {
  void operator()(CmsSignedData* sd) const { FreeCmsSignedData(sd); }
};
using SignedData = std::unique_ptr<CmsSignedData, SignedDataFree>;

struct CertificateFree {
  void operator()(Certificate* certificate) const { FreeCertificate(certificate); }
};

struct Parts {
  const uint8_t* data;
  uint32_t data_length;
  const uint8_t* digest;
  uint32_t digest_length;
  const LibraryTime* signing_time;
  const uint8_t* digest_algorithm;
  const uint8_t* digest_params;
  uint32_t digest_params_length;
  const uint8_t* certificate;
  uint32_t certificate_length;
  const uint8_t* const* certificates;
  const uint32_t* certificate_lengths;
  uint32_t certificate_count;
  const uint8_t* signature_algorithm;
  const uint8_t* signature_params;
  uint32_t signature_params_length;
  bool with_signed_attributes;
  RsaAttributes* extra_signed;
  RsaAttributes* unsigned_attributes;
  const uint8_t* signature;
  uint32_t signature_length;
};

// The existing SignedData, or a new one.
int start_signed_data(const uint8_t* content_info, uint32_t length, const Parts& parts, SignedData* sd) {
  if (content_info == nullptr || length == 0) {
    CmsSignedData* raw = nullptr;
    const int result = CreateCmsSignedData(&raw);
    sd->reset(raw);
    return result;
  }
  // A PEM signature is decoded in a copy: the caller's bytes stay as they are.
  std::vector<uint8_t> copy(content_info, content_info + length);
  signer_files::Signature existing(asn1::kOwnAsn1Calls);
  int result = existing.read(copy.data(), length);
  sd->reset(existing.release_signed_data());
  if (result != ASN1_OK || parts.data == nullptr) return result;
  uint32_t size = 0;
  result = GetCmsSignedDataContent(sd->get(), nullptr, &size);
  if (result != ASN1_OK || size == 0) return result;
  if (size != parts.data_length) return ASN1_ERR_DIFFERENT;
  std::vector<uint8_t> content(size);
  result = GetCmsSignedDataContent(sd->get(), content.data(), &size);
  if (result != ASN1_OK) return result;
  return IsArrayEquals(content.data(), size, parts.data, parts.data_length);
}

int fill_signed_data(CmsSignedData* sd, const Parts& parts) {
  uint8_t data_oid[asn1::kPrefixedOidCapacity];
  asn1::prefixed_oid_from_text(asn1::kOidData, data_oid);
  int result = SetCmsSignedDataVersion(sd, 1);
  // The digest algorithm is appended also when an earlier signer listed it.
  if (result == ASN1_OK)
    result = AddCmsSignedDataDigestAlgorithmOidAndParameters(sd, parts.digest_algorithm, parts.digest_params,
                                                             parts.digest_params_length);
  if (result == ASN1_OK) result = SetCmsSignedDataContentTypeOid(sd, data_oid);
  // Without data the content stays as it is: none for a new signature, the
  // signed content when an attached signature gets one more signer.
  if (result == ASN1_OK && parts.data != nullptr && parts.data_length != 0)
    result = SetCmsSignedDataContent(sd, parts.data, parts.data_length);
  for (uint32_t i = 0; result == ASN1_OK && i < parts.certificate_count; ++i) {
    if (parts.certificates[i] == nullptr || parts.certificate_lengths[i] == 0) return ASN1_ERR_PARAM;
    result = AddCmsSignedDataEncodedCertificate(sd, 1, parts.certificates[i], parts.certificate_lengths[i]);
  }
  return result;
}

int fill_signer(CmsSignerInfo* si, const Parts& parts) {
  std::vector<uint8_t> copy(parts.certificate, parts.certificate + parts.certificate_length);
  Certificate* raw = nullptr;
  int result = DecodeCertificate(copy.data(), parts.certificate_length, &raw);
  if (result != ASN1_OK) return result;
  std::unique_ptr<Certificate, CertificateFree> certificate(raw);
  if (parts.with_signed_attributes)
    result = FillCmsSignerInfoWithSignedAttributes2(si, parts.digest, parts.digest_length, parts.signing_time,
                                                    parts.extra_signed);
  if (result == ASN1_OK) result = SetCmsSignerInfoVersion(si, 1);
  X509Name* issuer = nullptr;
  if (result == ASN1_OK) result = GetCertificateIssuer(certificate.get(), &issuer);
  std::vector<uint8_t> serial;
  uint32_t serial_size = 0;
  if (result == ASN1_OK) result = GetCertificateSerialNumber(certificate.get(), nullptr, &serial_size);
  if (result == ASN1_OK) {
    serial.resize(serial_size);
    result = GetCertificateSerialNumber(certificate.get(), serial.data(), &serial_size);
  }
  if (result == ASN1_OK)
    result = SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber(si, issuer, serial.data(), serial_size);
  if (result == ASN1_OK)
    result = SetCmsSignerInfoDigestAlgorithmOidAndParameters(si, parts.digest_algorithm, parts.digest_params,
                                                             parts.digest_params_length);
  if (result == ASN1_OK)
    result = SetCmsSignerInfoSignatureAlgorithmOidAndParameters(si, parts.signature_algorithm, parts.signature_params,
                                                                parts.signature_params_length);
  if (result == ASN1_OK) result = SetCmsSignerInfoSignature(si, parts.signature, parts.signature_length);
  if (result == ASN1_OK && parts.unsigned_attributes != nullptr) {
    RsaAttributes* slot = nullptr;
    result = GetCmsSignerInfoUnsignedAttributes(si, &slot);
    if (result == ASN1_OK) result = asn1::append_attributes(slot, parts.unsigned_attributes);
  }
  return result;
}

}  // namespace

extern "C" int CreateCmsFileSignature2(const uint8_t* data, uint32_t dataLength, const uint8_t* digest,
                                       uint32_t digestLength, const LibraryTime* signingTime,
                                       const uint8_t* digestAlgorithm, const uint8_t* digestParams,
                                       uint32_t digestParamsLength, const uint8_t* certificate,
                                       uint32_t certificateLength, const uint8_t* const* certificates,
                                       const uint32_t* certificateLengths, uint32_t certificateCount,
                                       const uint8_t* signatureAlgorithm, const uint8_t* signatureParams,
                                       uint32_t signatureParamsLength, int withSignedAttributes,
                                       RsaAttributes* extraSignedAttributes, RsaAttributes* unsignedAttributes,
                                       const uint8_t* signature, uint32_t signatureLength, const uint8_t* contentInfo,
                                       uint32_t contentInfoLength, uint8_t* out, uint32_t* size) {
  const Parts parts{data,
                    dataLength,
                    digest,
                    digestLength,
                    signingTime,
                    digestAlgorithm,
                    digestParams,
                    digestParamsLength,
                    certificate,
                    certificateLength,
                    certificates,
                    certificateLengths,
                    certificateCount,
                    signatureAlgorithm,
                    signatureParams,
                    signatureParamsLength,
                    withSignedAttributes != 0,
                    extraSignedAttributes,
                    unsignedAttributes,
                    signature,
                    signatureLength};
  if (digest == nullptr || digestAlgorithm == nullptr || signatureAlgorithm == nullptr || signature == nullptr ||
      size == nullptr || certificate == nullptr || certificateLength == 0)
    return ASN1_ERR_PARAM;
  if (certificateCount != 0 && (certificates == nullptr || certificateLengths == nullptr)) return ASN1_ERR_PARAM;
  if (!parts.with_signed_attributes && (data == nullptr || extraSignedAttributes != nullptr)) return ASN1_ERR_PARAM;
  if (parts.with_signed_attributes && signingTime == nullptr) return ASN1_ERR_PARAM;
  try {
    SignedData sd;
    int result = start_signed_data(contentInfo, contentInfoLength, parts, &sd);
    if (result == ASN1_OK) result = fill_signed_data(sd.get(), parts);
    CmsSignerInfo* si = nullptr;
    if (result == ASN1_OK) result = AddCmsSignedDataSignerInfo(sd.get(), &si);
    if (result == ASN1_OK) result = fill_signer(si, parts);
    if (result != ASN1_OK) return result;
    return signer_files::wrap_signed_data(asn1::kOwnAsn1Calls, sd.get(), out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}
