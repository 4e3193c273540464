/*
 * Runs the CMS library's checks in stages, each going on only when the one before gave 0.
 * check_by_stop_list loads the CRLs and their issuers' certificates into a StopListChains, checks
 * the CRLs and then, if one is given, a certificate. check_stop_list is the same path without a
 * certificate. check_cms_signer puts it in front of the signature check, which gets paths instead
 * of the loaded lists.
 */
#include "operations/signatures/cms_check.h"

#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"

namespace operations {
namespace {

// A path for the CMS library, or none.
struct LibraryPath {
  // get() gives null for an empty path, where c_str() would point to an empty string. The pointer
  // leads into `text`, so the object must live until the library call returns.
  explicit LibraryPath(const std::string& utf8) : empty(utf8.empty()), text(core_path(utf8)) {}
  const char* get() const { return empty ? nullptr : text.c_str(); }
  bool empty;
  std::string text;
};

}  // namespace

bool stop_list_usable(const std::string& path) {
  // A pattern cannot be opened as a file, so a * or ? is enough by itself, whether or not it
  // matches anything.
  return file_openable(path) == 0 || path.find_first_of("*?") != std::string::npos;
}

int check_stop_list(const CmsTable& cms, const std::string& stop_list, const std::string& certificates,
                    const std::string& log_file) {
  // check_by_stop_list writes the step unconditionally, so it needs a place even though the step
  // is not wanted here.
  StopListStep failed = StopListStep::loading;
  return check_by_stop_list(cms, stop_list, certificates, log_file, nullptr, &failed);
}

StopListChains::~StopListChains() {
  // Each list goes to the free function of its own kind; the null tests cover an object on which a
  // load failed or was not reached.
  if (certificates_ != nullptr) cms_.FreeCertificateChain(certificates_);
  if (crls_ != nullptr) cms_.FreeCrlChain(crls_);
}

int StopListChains::load_crls(const std::string& pattern) {
  const LibraryPath path(pattern);
  // The first argument picks the kind of list: 1 for CRLs, 0 for certificates.
  return cms_.CreateCertificateOrCrlChainByPath(1, path.get(), &crls_, 1);
}

int StopListChains::load_certificates(const std::string& pattern) {
  const LibraryPath path(pattern);
  return cms_.CreateCertificateOrCrlChainByPath(0, path.get(), &certificates_, 1);
}

int StopListChains::check_crls(const LibraryTime* time, const std::string& log_file) const {
  const LibraryPath log(log_file);
  return cms_.CheckCrlChainByChains(time, crls_, nullptr, certificates_, nullptr, 0, log.get());
}

int check_by_stop_list(const CmsTable& cms, const std::string& stop_list, const std::string& certificates,
                       const std::string& log_file, Certificate* certificate, StopListStep* failed) {
  // The step is noted before it runs, so on failure `failed` already names it; after 0 it holds
  // the last step that ran.
  StopListChains chains(cms);
  *failed = StopListStep::loading;
  int result = chains.load_crls(stop_list);
  if (result == 0) result = chains.load_certificates(certificates);
  if (result == 0) {
    *failed = StopListStep::crls;
    result = chains.check_crls(nullptr, log_file);
  }
  if (result == 0 && certificate != nullptr) {
    *failed = StopListStep::certificate;
    const LibraryPath log(log_file);
    result = cms.CheckCertificateByCrlChain(nullptr, nullptr, certificate, chains.crls(), log.get());
  }
  return result;
}

int check_cms_file(const CmsTable& cms, const std::string& file, const std::string& detached,
                   const CmsCheckPaths& paths, CrlChainNode** chain) {
  return check_cms_signer(cms, 1, file, detached, paths, chain);
}

int check_cms_signer(const CmsTable& cms, std::uint32_t signer, const std::string& file, const std::string& detached,
                     const CmsCheckPaths& paths, CrlChainNode** chain) {
  if (!paths.stop_list.empty()) {
    const int result = check_stop_list(cms, paths.stop_list, paths.stop_list_certificates, paths.log_file);
    // The signature check is not reached then, and `chain` keeps the value the caller gave it.
    if (result != 0) return result;
  }
  // Named locals, because the call below gets pointers into their texts.
  const LibraryPath data(file), signature(detached), crls(paths.stop_list), trusted(paths.certificates),
      base(paths.admin_base), log(paths.log_file);
  return cms.CheckCmsFileSignatureByPath(signer, nullptr, data.get(), signature.get(), crls.get(), 1, trusted.get(),
                                         base.get(), log.get(), chain);
}

}  // namespace operations
