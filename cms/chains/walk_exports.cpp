// Exports of the chain walks: a certificate or a CRL up to a trusted root,
// with the revocation checks, for handles and for file patterns.

#include "cms/chains/chain_loading.h"
#include "cms/chains/chain_result.h"
#include "cms/chains/chain_walk.h"
#include "cms/checking/check_call.h"
#include "cms/cms_api.h"
#include "cms/binding/export_guard.h"
#include "cms/chains/freshest_crls.h"
#include "cms/binding/library_time.h"
#include "cms/chains/store_loading.h"

namespace {

// Fills the part the exports share. The certificate or CRL to start from is set by the caller;
// CheckCrlChainByChains sets neither, since its list brings the CRLs.
cms::WalkStart walk_start(const LibraryTime* time, CrlChainNode* extra, CrlChainNode* trusted, const uint8_t* base,
                          uint32_t base_length, const char* log_path) {
  cms::WalkStart start;
  start.time = time;
  start.extra = extra;
  start.trusted = trusted;
  start.base = base;
  start.base_length = base_length;
  start.log_path = log_path;
  return start;
}

// Runs before the arguments are checked, so that a caller who looks at the chain after an error
// finds null and not an old pointer.
void clear(CrlChainNode** chain) {
  if (chain != nullptr) *chain = nullptr;
}

}  // namespace

extern "C" {

// isCertificate decides which handle is required and used, and the other is ignored: with 0 and a
// null crl the answer is CMS_ERR_PARAM even when a certificate is given.
int CheckCertificateOrCrlByChains(const LibraryTime* time, int isCertificate, X509Crl* crl, Certificate* certificate,
                                  CrlChainNode* extraCertificates, CrlChainNode* trustedCertificates,
                                  const uint8_t* base, uint32_t baseLength, const char* logPath,
                                  CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  clear(resultChain);
  if (isCertificate ? certificate == nullptr : crl == nullptr) return CMS_ERR_PARAM;
  // Taken once for the whole walk, so that each step judges by the same moment. `start` keeps only
  // the pointer, so `at` must live until the walk returns.
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  // Not used by name again, but its lifetime matters: while it is alive the walk shares one core
  // context and the signature answers already found.
  cms::CheckCall call;
  cms::WalkStart start = walk_start(at.get(), extraCertificates, trustedCertificates, base, baseLength, logPath);
  if (isCertificate)
    start.certificate = certificate;
  else
    start.crl = crl;
  return cms::walk_chain(start, resultChain);
}

// Two times are in play: `time` becomes the moment the walk judges by, while signingTime is handed
// on as given, null included.
int CheckCertificateByChains(const LibraryTime* time, const LibraryTime* signingTime, Certificate* certificate,
                             CrlChainNode* crlList, CrlChainNode* extraCertificates, CrlChainNode* trustedCertificates,
                             const uint8_t* base, uint32_t baseLength, const char* logPath,
                             CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  clear(resultChain);
  if (certificate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  cms::WalkStart start = walk_start(at.get(), extraCertificates, trustedCertificates, base, baseLength, logPath);
  start.certificate = certificate;
  return cms::check_certificate_by_chains(start, signingTime, crlList, resultChain);
}

// Same walk as CheckCertificateOrCrlByChains with isCertificate 0, but without a certificate
// argument to choose from.
int CheckCrlByChains(const LibraryTime* time, X509Crl* crl, CrlChainNode* extraCertificates,
                     CrlChainNode* trustedCertificates, const uint8_t* base, uint32_t baseLength, const char* logPath,
                     CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  clear(resultChain);
  if (crl == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  cms::WalkStart start = walk_start(at.get(), extraCertificates, trustedCertificates, base, baseLength, logPath);
  start.crl = crl;
  return cms::walk_chain(start, resultChain);
}

// Gives back a code only, no chain. The list is not tested for null here; it goes to
// check_crls_by_chains as it is.
int CheckCrlChainByChains(const LibraryTime* time, CrlChainNode* crlList, CrlChainNode* extraCertificates,
                          CrlChainNode* trustedCertificates, const uint8_t* base, uint32_t baseLength,
                          const char* logPath) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  return cms::check_crls_by_chains(
      walk_start(at.get(), extraCertificates, trustedCertificates, base, baseLength, logPath), crlList);
}

// Steps in order: load the stores, select among the CRLs, check the selected CRLs up to a trusted
// root unless skipCrlIntegrity is set, and only then check the certificate against them. A failure
// at one step ends the call before the next.
int CheckCertificateSignatureByPath(const LibraryTime* time, const LibraryTime* signingTime, Certificate* certificate,
                                    const char* crlPattern, int skipCrlIntegrity, const char* trustedPattern,
                                    const char* baseFile, const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  clear(resultChain);
  if (certificate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  // Owns the lists and the base that `start` points to, so it has to be declared before `start`
  // and outlive the checks.
  cms::LoadedStores loaded;
  int result = cms::load_stores(crlPattern, trustedPattern, baseFile, loaded);
  if (result != CMS_OK) return result;
  const bool with_crls = crlPattern != nullptr && crlPattern[0] != '\0';
  // CRLs that were asked for but not found must not pass for "no CRLs wanted", or the certificate
  // would be checked without them. A null or empty pattern goes on with a null list; a pattern
  // that loads nothing stops here.
  if (with_crls && loaded.crls == nullptr) return CMS_ERR_NOT_FOUND;

  cms::WalkStart start =
      walk_start(at.get(), nullptr, loaded.trusted, loaded.base_data(), loaded.base_length(), logPath);
  if (!with_crls) {
    start.certificate = certificate;
    return cms::check_certificate_by_chains(start, signingTime, nullptr, resultChain);
  }
  cms::CrlSelection selection;
  result = cms::select_freshest_crls(at.get(), nullptr, loaded.crls, logPath, selection);
  if (result != CMS_OK) return result;
  // Whatever code the CRL walk gives, the caller sees CMS_ERR_CRL_CHECK, which tells a bad CRL
  // from a bad certificate.
  if (skipCrlIntegrity == 0 && cms::check_crls_by_chains(start, selection.list()) != CMS_OK)
    return CMS_ERR_CRL_CHECK;
  // Set only now, because the CRL check above uses the same `start` with no object of its own.
  start.certificate = certificate;
  return cms::check_certificate_by_chains(start, signingTime, selection.list(), resultChain);
}

}  // extern "C"
