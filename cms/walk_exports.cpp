// Exports of the chain walks: a certificate or a CRL up to a trusted root,
// with the revocation checks, for handles and for file patterns.
#include <vector>

#include "base/whole_file.h"
#include "cms/chain_loading.h"
#include "cms/chain_result.h"
#include "cms/chain_walk.h"
#include "cms/check_call.h"
#include "cms/cms_api.h"
#include "cms/export_guard.h"
#include "cms/freshest_crls.h"
#include "cms/library_time.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

// Gathers what the exports have in common. The certificate or CRL to check is left for the caller
// to set, and a walk over a CRL list sets neither. The lists and the base bytes stay the caller's
// and must outlive the walk.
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

// Run before the argument checks, so that an error return after it leaves the caller a null chain
// instead of a stale pointer. A caller that wants no chain may pass null.
void clear(CrlChainNode** chain) {
  if (chain != nullptr) *chain = nullptr;
}

// A list owned for the length of a call.
struct OwnedList {
  CrlChainNode* list = nullptr;
  uint32_t kind;
  explicit OwnedList(uint32_t k) : kind(k) {}
  // Runs on every return, including the early error ones, and also when nothing was loaded and the
  // list is still null. Each object frees its list when it ends, so keep it a local and lend out
  // only `list`.
  ~OwnedList() { cms::free_chain(list, kind); }
};

// No path means no base: null or "" gives CMS_OK with an empty vector. A path that can't be
// converted within max_path_chars is CMS_ERR_PARAM, and otherwise the reader's own result is
// returned.
int read_base_file(const char* path, std::vector<uint8_t>& base) {
  base.clear();
  if (path == nullptr || path[0] == '\0') return CMS_OK;
  std::wstring wide;
  if (!platform::ansi_to_wide(path, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  return read_optional_file(wide, base);
}

}  // namespace

extern "C" {

int CheckCertificateOrCrlByChains(const LibraryTime* time, int isCertificate, X509Crl* crl, Certificate* certificate,
                                  CrlChainNode* extraCertificates, CrlChainNode* trustedCertificates,
                                  const uint8_t* base, uint32_t baseLength, const char* logPath,
                                  CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  clear(resultChain);
  // Only the object chosen by isCertificate is tested and used. With isCertificate = 1 a null crl
  // is fine, and a non-null one is ignored.
  if (isCertificate ? certificate == nullptr : crl == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  // Named so that it lives until the function returns; an unnamed temporary would be destroyed at
  // the end of this statement.
  cms::CheckCall call;
  cms::WalkStart start = walk_start(at.get(), extraCertificates, trustedCertificates, base, baseLength, logPath);
  if (isCertificate)
    start.certificate = certificate;
  else
    start.crl = crl;
  return cms::walk_chain(start, resultChain);
}

// Differs from the general check in passing a signing time and a CRL list to
// check_certificate_by_chains. Neither is tested for null here; a null CRL list is also what the
// by-path export passes when it has no CRL pattern.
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

// Has no result chain to clear or fill, so the return code is the whole answer. The start names no
// certificate or CRL, as the objects to check come from crlList, which is passed on without a null
// test.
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

// Loads CRLs, trusted certificates and the base from files, then runs the same check as the handle
// version. The first load that fails ends the call with its own code, and the lists loaded so far
// are freed by their owners.
int CheckCertificateSignatureByPath(const LibraryTime* time, const LibraryTime* signingTime, Certificate* certificate,
                                    const char* crlPattern, int skipCrlIntegrity, const char* trustedPattern,
                                    const char* baseFile, const char* logPath, CrlChainNode** resultChain) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  clear(resultChain);
  if (certificate == nullptr) return CMS_ERR_PARAM;
  const cms::CallTime at(time);
  if (at.get() == nullptr) return CMS_ERR_NO_MEMORY;
  cms::CheckCall call;
  OwnedList crls(cms::kCrlNode);
  const bool with_crls = crlPattern != nullptr && crlPattern[0] != '\0';
  if (with_crls) {
    int loaded = cms::load_chain(true, crlPattern, &crls.list, 1);
    if (loaded != CMS_OK) return loaded;
    // A load can succeed and still give no list. A pattern that was given but yielded no CRL is an
    // error, while an omitted pattern means a check without a CRL list.
    if (crls.list == nullptr) return CMS_ERR_NOT_FOUND;
  }
  OwnedList trusted(cms::kCertificateNode);
  int result = cms::load_chain(false, trustedPattern, &trusted.list, 1);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> base;
  result = read_base_file(baseFile, base);
  if (result != CMS_OK) return result;

  // An empty base is passed as null with length 0, because data() of an empty vector need not be
  // null. The vector must stay unchanged until the last walk below, since start points into it.
  cms::WalkStart start = walk_start(at.get(), nullptr, trusted.list, base.empty() ? nullptr : base.data(),
                                    static_cast<uint32_t>(base.size()), logPath);
  if (!with_crls) {
    start.certificate = certificate;
    return cms::check_certificate_by_chains(start, signingTime, nullptr, resultChain);
  }
  // Declared after the lists, so it is destroyed before the CRLs it was selected from.
  cms::CrlSelection selection;
  result = cms::select_freshest_crls(at.get(), nullptr, crls.list, logPath, selection);
  if (result != CMS_OK) return result;
  // The selected CRLs are checked while start still has no certificate; the same start gets one
  // afterwards for the final check. Any failure here is reported as CMS_ERR_CRL_CHECK, not by its
  // own code, and a nonzero skipCrlIntegrity leaves the step out.
  if (skipCrlIntegrity == 0 && cms::check_crls_by_chains(start, selection.list()) != CMS_OK)
    return CMS_ERR_CRL_CHECK;
  start.certificate = certificate;
  return cms::check_certificate_by_chains(start, signingTime, selection.list(), resultChain);
}

}  // extern "C"
