// One call that assembles a CMS signature from parts computed elsewhere
// (the digest, the signature, the signer's certificate): a new SignedData
// or an existing one with one more signer, through the assembly this
// library shares with the CMS library.
#include <memory>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/attribute_list.h"
#include "asn1/conversions/own_asn1_calls.h"
#include "asn1/signer_files/signed_data_assembly.h"

namespace {

// Lets unique_ptr release a decoded certificate through the library's own function.
struct CertificateFree {
  void operator()(Certificate* certificate) const { FreeCertificate(certificate); }
};

// This library's way: the given certificates as they are, the signer's
// certificate decoded from its bytes, signed attributes only when asked
// for (with extra ones), the given unsigned attributes appended.
class FileSignatureParts : public signer_files::SignedDataParts {
 public:
  // These pointers are borrowed from the arguments of CreateCmsFileSignature2. Nothing is copied
  // when they are set, so the caller's buffers must stay valid until the assembly returns.
  const uint8_t* digest = nullptr;
  uint32_t digest_length = 0;
  const LibraryTime* signing_time = nullptr;
  const uint8_t* certificate = nullptr;
  uint32_t certificate_length = 0;
  // Two parallel arrays: entry i of one belongs to entry i of the other, and both must have
  // certificate_count entries. They may be null when the count is 0, since the loop then never
  // reads them.
  const uint8_t* const* certificates = nullptr;
  const uint32_t* certificate_lengths = nullptr;
  uint32_t certificate_count = 0;
  bool with_signed_attributes = false;
  RsaAttributes* extra_signed = nullptr;
  RsaAttributes* unsigned_given = nullptr;

  // Stops at the first certificate that fails and returns its code; those added before it stay in
  // sd.
  int add_certificates(CmsSignedData* sd) override {
    int result = ASN1_OK;
    for (uint32_t i = 0; result == ASN1_OK && i < certificate_count; ++i) {
      // An empty entry is refused as a bad argument before anything is made of it, though earlier
      // entries have been added by then.
      if (certificates[i] == nullptr || certificate_lengths[i] == 0) return ASN1_ERR_PARAM;
      result = AddCmsSignedDataEncodedCertificate(sd, 1, certificates[i], certificate_lengths[i]);
    }
    return result;
  }

  // The caller gets a borrowed pointer and must not free it: decoded_ keeps the certificate. A
  // second call would free the first one's result.
  int signer_certificate(Certificate** out) override {
    std::vector<uint8_t> copy(certificate, certificate + certificate_length);  // PEM is decoded in place
    Certificate* raw = nullptr;
    const int result = DecodeCertificate(copy.data(), certificate_length, &raw);
    // Ownership is taken before the result is looked at, so whatever the decoder left in raw is
    // released with this object.
    decoded_.reset(raw);
    *out = raw;
    return result;
  }

  int signed_attributes(CmsSignerInfo* si) override {
    // Success without touching the signer is how "no signed attributes" is expressed; digest,
    // signing time and extra attributes are used only past this line.
    if (!with_signed_attributes) return ASN1_OK;
    return FillCmsSignerInfoWithSignedAttributes2(si, digest, digest_length, signing_time, extra_signed);
  }

  int unsigned_attributes(CmsSignerInfo* si) override {
    if (unsigned_given == nullptr) return ASN1_OK;
    RsaAttributes* slot = nullptr;
    // Fetches the address of the signer's slot, so the append also works for a signer that has no
    // unsigned attributes yet.
    const int result = GetCmsSignerInfoUnsignedAttributes(si, &slot);
    return result != ASN1_OK ? result : asn1::append_attributes(slot, unsigned_given);
  }

 private:
  // Keeps the signer's certificate alive for the whole assembly, as it goes away only with the
  // parts object.
  std::unique_ptr<Certificate, CertificateFree> decoded_;
};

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
  // Everything is checked before any work starts. The size is required even for a plain size
  // query, whereas out is not tested here.
  if (digest == nullptr || digestAlgorithm == nullptr || signatureAlgorithm == nullptr || signature == nullptr ||
      size == nullptr || certificate == nullptr || certificateLength == 0)
    return ASN1_ERR_PARAM;
  // The arrays matter only when there is something to count; with a count of 0 both may be null.
  if (certificateCount != 0 && (certificates == nullptr || certificateLengths == nullptr)) return ASN1_ERR_PARAM;
  // Without signed attributes the CMS signature is over the content itself, so the content must be
  // given and extra signed attributes have nowhere to go. With signed attributes data may be null.
  if (withSignedAttributes == 0 && (data == nullptr || extraSignedAttributes != nullptr)) return ASN1_ERR_PARAM;
  // The signing time goes into the signed attributes, so it is required exactly when they are
  // asked for.
  if (withSignedAttributes != 0 && signingTime == nullptr) return ASN1_ERR_PARAM;
  try {
    // Lives on the stack around the whole assembly, which calls back into its overrides for the
    // certificates and attributes.
    FileSignatureParts parts;
    parts.content = data;
    parts.content_length = dataLength;
    // This setting and the next are fixed for this export; the caller has no argument to change
    // them.
    parts.keep_existing_content = true;
    parts.existing_gets_digest_algorithm = true;
    parts.digest_oid = digestAlgorithm;
    parts.digest_parameters = digestParams;
    parts.digest_parameters_length = digestParamsLength;
    parts.signature_oid = signatureAlgorithm;
    parts.signature_parameters = signatureParams;
    parts.signature_parameters_length = signatureParamsLength;
    parts.signature = signature;
    parts.signature_length = signatureLength;
    parts.existing = contentInfo;
    parts.existing_length = contentInfoLength;
    parts.digest = digest;
    parts.digest_length = digestLength;
    parts.signing_time = signingTime;
    parts.certificate = certificate;
    parts.certificate_length = certificateLength;
    parts.certificates = certificates;
    parts.certificate_lengths = certificateLengths;
    parts.certificate_count = certificateCount;
    // Any nonzero value asks for signed attributes, the same test as in the checks above.
    parts.with_signed_attributes = withSignedAttributes != 0;
    parts.extra_signed = extraSignedAttributes;
    parts.unsigned_given = unsignedAttributes;
    // The size query is left to the shared assembly, whose result is returned unchanged.
    return signer_files::assemble_signed_data(asn1::kOwnAsn1Calls, asn1::kOwnAssemblyCalls, parts, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}
