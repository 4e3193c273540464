// CheckCmsSignatureByChain: the signer's certificate found in a list by its
// issuer and serial number, the signature checked with its key and the
// certificate's validity at the check time.
#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/cms_api.h"
#include "cms/cms_result.h"
#include "cms/binding/export_guard.h"
#include "cms/checking/check_call.h"
#include "cms/checking/signature_check.h"

namespace {

// Owns one library time. The constructor cannot return a code, so a failed creation shows as a
// null get(), which valid_at tests before use.
class TimeValue {
 public:
  TimeValue() { CMS_ASN1(CreateLibraryTime)(&time_); }
  ~TimeValue() {
    if (time_ != nullptr) CMS_ASN1(FreeLibraryTime)(time_);
  }
  LibraryTime* get() const { return time_; }

 private:
  LibraryTime* time_ = nullptr;
};

// 0 when the time (null: now) lies inside the certificate's validity, else 329.
int valid_at(const Certificate* certificate, const LibraryTime* time) {
  TimeValue now, not_before, not_after;
  if (now.get() == nullptr || not_before.get() == nullptr || not_after.get() == nullptr) return CMS_ERR_NO_MEMORY;
  // From here `time` may point into `now`, which lives until the function returns.
  if (time == nullptr) {
    int result = CMS_ASN1(GetCurrentLibTime)(now.get());
    if (result != CMS_OK) return result;
    time = now.get();
  }
  int result = CMS_ASN1(GetCertificateValidNotBefore)(certificate, not_before.get());
  if (result == CMS_OK) result = CMS_ASN1(GetCertificateValidNotAfter)(certificate, not_after.get());
  if (result != CMS_OK) return result;
  // A time before notBefore also gives 329, not only one past notAfter.
  return CMS_ASN1(TestTimeValidity)(not_before.get(), time, not_after.get()) == 0 ? CMS_OK : CMS_ERR_SIGNER_EXPIRED;
}

}  // namespace

extern "C" {

// The first node with the wanted issuer and serial and a usable key decides the result: a failed
// check returns at once, and later duplicates are not tried.
int CheckCmsSignatureByChain(int isBuffer, X509Name* issuerName, const uint8_t* serial, uint32_t serialLength,
                             const uint8_t* keyId, uint32_t keyIdLength, const LibraryTime* checkTime,
                             const uint8_t* signedBytes, uint32_t signedBytesLength, const uint8_t* signature,
                             uint32_t signatureLength, CrlChainNode* certificates, Certificate** signerCertificate,
                             const char** fileName) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  (void)keyId;  // signers are found by issuer and serial number alone
  (void)keyIdLength;
  if ((isBuffer != 0 && isBuffer != 1) || serial == nullptr || signedBytes == nullptr || signature == nullptr ||
      signerCertificate == nullptr)
    return CMS_ERR_PARAM;
  *signerCertificate = nullptr;
  cms::CheckCall call;
  for (CrlChainNode* node = certificates; node != nullptr; node = node->next) {
    // Set before the filters, so after a fruitless search it names the last node of the list; with
    // an empty list it is left untouched.
    if (fileName != nullptr) *fileName = node->file_name;
    if (!cms::is_certificate_node(node)) continue;
    auto* certificate = static_cast<Certificate*>(node->object);
    if (cms::matches_issuer_and_serial(certificate, issuerName, serial, serialLength) != CMS_OK) continue;
    cms::CertificateKey key;
    // A match whose key cannot be read is passed over, so if no other node fits the caller gets
    // 326, not the key's own code.
    if (cms::certificate_key(certificate, key) != CMS_OK) continue;
    // isBuffer 0 turns into is_hash true: signedBytes is then taken as the hash itself.
    int result = cms::check_signature(key, signedBytes, signedBytesLength, signature, signatureLength, isBuffer == 0);
    if (result != CMS_OK) return result;
    // Validity comes after the signature, so a wrong signature under an expired certificate gives
    // 2, not 329.
    result = valid_at(certificate, checkTime);
    if (result != CMS_OK) return result;
    // The caller gets a copy, so the list keeps its own certificate and can be freed separately.
    return cms::copy_certificate(certificate, signerCertificate);
  }
  return CMS_ERR_NO_CERTIFICATE;
}

}  // extern "C"
