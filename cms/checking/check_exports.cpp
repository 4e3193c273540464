// Exports of the single checks: validity times, signatures with a
// certificate's key, issuers, trusted keys and CRLs.
#include <climits>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/checking/check_call.h"
#include "cms/cms_api.h"
#include "cms/chains/crl_check.h"
#include "cms/binding/export_guard.h"
#include "cms/chains/issuer_check.h"
#include "cms/binding/library_time.h"
#include "cms/checking/signature_check.h"
#include "cms/chains/trusted_key_check.h"

namespace {

// The certificate decoded from PEM or DER bytes for the length of a check.
int check_with_encoded_certificate(const uint8_t* data, uint32_t length, const uint8_t* signature,
                                   uint32_t signature_length, const uint8_t* encoded, uint32_t encoded_length,
                                   bool is_hash) {
  // The lengths are not tested here; only the three pointers are, before the copy reads from
  // `encoded`.
  if (data == nullptr || signature == nullptr || encoded == nullptr) return CMS_ERR_PARAM;
  std::vector<uint8_t> copy(encoded, encoded + encoded_length);  // PEM is decoded in place
  Certificate* certificate = nullptr;
  int result = CMS_ASN1(DecodeCertificate)(copy.data(), encoded_length, &certificate);
  if (result != CMS_OK) return result;
  cms::CheckCall call;
  // The answer is held back so that the decoded certificate is freed whether the signature fits or
  // not.
  result = cms::check_signature_by_certificate(certificate, data, length, signature, signature_length, is_hash);
  CMS_ASN1(FreeCertificate)(certificate);
  return result;
}

// Each output may be null when the caller does not want it. The values are given whatever the
// search answered: with 327 the issuer is still named, with 326 both are null. The pointers belong
// to the pool, so the caller must not free them and may use them only as long as the list lives.
void give_issuer(const cms::IssuerFound& found, Certificate** issuer, const char** file) {
  if (issuer != nullptr) *issuer = found.certificate;
  if (file != nullptr) *file = found.file;
}

}  // namespace

extern "C" {

// Makes no CheckCall, since only dates are compared and no signature is verified.
int CheckCertificateTimeElapsed(const LibraryTime* time, Certificate* certificate) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (certificate == nullptr) return CMS_ERR_PARAM;
  // Holds the time for the length of the call; no time to be had is reported as CMS_ERR_NO_MEMORY.
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  return cms::check_certificate_time(at.get(), certificate);
}

// The last argument says what the bytes are: false for the data itself, true for a hash already
// made. The pointers are passed on untested, a null certificate included.
int CheckBufferSign(const uint8_t* data, uint32_t length, const uint8_t* signature, uint32_t signatureLength,
                    Certificate* certificate) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  cms::CheckCall call;
  return cms::check_signature_by_certificate(certificate, data, length, signature, signatureLength, false);
}

// Same path as CheckBufferSign, but the bytes are taken as the finished hash. Passing the data
// itself here would check the signature against the wrong value.
int ValtrumSign(const uint8_t* hash, uint32_t hashLength, const uint8_t* signature, uint32_t signatureLength,
                Certificate* certificate) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  cms::CheckCall call;
  return cms::check_signature_by_certificate(certificate, hash, hashLength, signature, signatureLength, true);
}

// Takes the certificate as PEM or DER bytes. It is decoded and freed inside the call, so the
// caller keeps only its own buffer.
int CheckBufferSign2(const uint8_t* data, uint32_t length, const uint8_t* signature, uint32_t signatureLength,
                     const uint8_t* certificate, uint32_t certificateLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return check_with_encoded_certificate(data, length, signature, signatureLength, certificate, certificateLength,
                                        false);
}

// The encoded-certificate form of ValtrumSign: `true` marks the bytes as a hash.
int ValtrumSign2(const uint8_t* hash, uint32_t hashLength, const uint8_t* signature, uint32_t signatureLength,
                 const uint8_t* certificate, uint32_t certificateLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return check_with_encoded_certificate(hash, hashLength, signature, signatureLength, certificate,
                                        certificateLength, true);
}

// Judges a single link: the candidate's own issuer is not looked for, so 0 does not mean that a
// trusted root was reached.
int CheckCertificateByCertificate(const LibraryTime* time, Certificate* certificate, Certificate* issuerCandidate) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (certificate == nullptr || issuerCandidate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  // Made after the arguments and the time are known to be good, so a refused call sets up no
  // shared state.
  cms::CheckCall call;
  return cms::check_certificate_by_certificate(at.get(), certificate, issuerCandidate);
}

// Also a single link, from the CRL to the candidate; whether a certificate is listed in the CRL is
// a matter for CheckCertificateByCrl.
int CheckCrlByCertificate(const LibraryTime* time, X509Crl* crl, Certificate* issuerCandidate) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (crl == nullptr || issuerCandidate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  return cms::check_crl_by_certificate(at.get(), crl, issuerCandidate);
}

// Tries the nodes of one list and returns the issuer next to the code. An issuer that comes with a
// non-zero code is the nearest candidate, not a confirmed one, so callers must look at the code
// first. A null pool is not refused here.
int CheckCertificateByChain(const LibraryTime* time, Certificate* certificate, CrlChainNode* pool,
                            Certificate** issuer, const char** issuerFile) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (certificate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  cms::IssuerFound found;
  const int result = cms::find_certificate_issuer(at.get(), certificate, pool, found);
  give_issuer(found, issuer, issuerFile);
  return result;
}

// The CRL counterpart, with the same outputs; here 334 can also come back together with an issuer.
int CheckCrlByChain(const LibraryTime* time, X509Crl* crl, CrlChainNode* pool, Certificate** issuer,
                    const char** issuerFile) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (crl == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  cms::IssuerFound found;
  const int result = cms::find_crl_issuer(at.get(), crl, pool, found);
  give_issuer(found, issuer, issuerFile);
  return result;
}

// The length decides how `base` is read: 64 bytes are one bare key, another length is a base
// image. keyId is filled only when keyIdLength is given too.
int CheckCertificateByBok(const LibraryTime* time, Certificate* certificate, const uint8_t* base,
                          uint32_t baseLength, char* keyId, int* keyIdLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (certificate == nullptr || base == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  return cms::check_by_trusted_keys(at.get(), certificate, base, baseLength, keyId, keyIdLength);
}

// No CheckCall is made here, so code below that asks CheckCall::context needs one of its own or
// gets CMS_ERR_NO_CONTEXT. revocationTime is passed on as given, null included.
int CheckCertificateByCrl(const LibraryTime* time, const LibraryTime* revocationTime, Certificate* certificate,
                          X509Crl* crl, int* index) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (certificate == nullptr || crl == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  return cms::check_certificate_by_crl(at.get(), revocationTime, certificate, crl, index);
}

// Works on a whole list and can write a log. A null crlList is not refused here but left to
// check_certificate_by_crl_list.
int CheckCertificateByCrlChain(const LibraryTime* time, const LibraryTime* revocationTime, Certificate* certificate,
                               CrlChainNode* crlList, const char* logPath) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (certificate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  return cms::check_certificate_by_crl_list(at.get(), revocationTime, certificate, crlList, logPath);
}

}  // extern "C"
