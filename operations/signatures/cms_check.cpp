#include "operations/signatures/cms_check.h"

#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"

namespace operations {
namespace {

// A path for the CMS library, or none.
struct LibraryPath {
  explicit LibraryPath(const std::string& utf8) : empty(utf8.empty()), text(core_path(utf8)) {}
  const char* get() const { return empty ? nullptr : text.c_str(); }
  bool empty;
  std::string text;
};

}  // namespace

bool stop_list_usable(const std::string& path) {
  return file_openable(path) == 0 || path.find_first_of("*?") != std::string::npos;
}

int check_stop_list(const CmsTable& cms, const std::string& stop_list, const std::string& certificates,
                    const std::string& log_file) {
  StopListStep failed = StopListStep::loading;
  return check_by_stop_list(cms, stop_list, certificates, log_file, nullptr, &failed);
}

int check_by_stop_list(const CmsTable& cms, const std::string& stop_list, const std::string& certificates,
                       const std::string& log_file, Certificate* certificate, StopListStep* failed) {
  const LibraryPath crls(stop_list), issuers(certificates), log(log_file);
  CrlChainNode* crl_chain = nullptr;
  CrlChainNode* certificate_chain = nullptr;
  *failed = StopListStep::loading;
  int result = cms.CreateCertificateOrCrlChainByPath(1, crls.get(), &crl_chain, 1);
  if (result == 0) result = cms.CreateCertificateOrCrlChainByPath(0, issuers.get(), &certificate_chain, 1);
  if (result == 0) {
    *failed = StopListStep::crls;
    result = cms.CheckCrlChainByChains(nullptr, crl_chain, nullptr, certificate_chain, nullptr, 0, log.get());
  }
  if (result == 0 && certificate != nullptr) {
    *failed = StopListStep::certificate;
    result = cms.CheckCertificateByCrlChain(nullptr, nullptr, certificate, crl_chain, log.get());
  }
  if (certificate_chain != nullptr) cms.FreeCertificateChain(certificate_chain);
  if (crl_chain != nullptr) cms.FreeCrlChain(crl_chain);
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
    if (result != 0) return result;
  }
  const LibraryPath data(file), signature(detached), crls(paths.stop_list), trusted(paths.certificates),
      base(paths.admin_base), log(paths.log_file);
  return cms.CheckCmsFileSignatureByPath(signer, nullptr, data.get(), signature.get(), crls.get(), 1, trusted.get(),
                                         base.get(), log.get(), chain);
}

}  // namespace operations
