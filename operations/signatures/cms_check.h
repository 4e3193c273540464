// A file's CMS signature checked by the CMS library: the stop list's CRLs
// up to their issuers first, then the signature, the signer's chain up to
// the trusted certificates and its revocation.
#pragma once

#include <cstdint>
#include <string>

#include "operations/binding/library_tables.h"

namespace operations {

// Where the paths of a check come from; empty texts are none.
struct CmsCheckPaths {
  std::string stop_list;               // CRLs
  std::string stop_list_certificates;  // their issuers' certificates
  std::string certificates;            // the trusted certificates
  std::string admin_base;              // a public-key base holding the roots
  std::string log_file;
};

// A stop-list path is usable when it opens for reading or is a pattern.
bool stop_list_usable(const std::string& path);

// The stop list's CRLs, each checked up to the certificates of
// `certificates`: 0 or the first failing result.
int check_stop_list(const CmsTable& cms, const std::string& stop_list, const std::string& certificates,
                    const std::string& log_file);

// The stop list's CRLs and the certificates they are checked against, as
// lists of the CMS library (CRLs out of their validity refused), freed
// with the object. Paths are UTF-8; an empty one loads no list.
class StopListChains {
 public:
  explicit StopListChains(const CmsTable& cms) : cms_(cms) {}
  ~StopListChains();
  StopListChains(const StopListChains&) = delete;
  StopListChains& operator=(const StopListChains&) = delete;

  int load_crls(const std::string& pattern);
  int load_certificates(const std::string& pattern);
  // Every CRL up to the certificates as trusted, at `time` (null: now).
  int check_crls(const LibraryTime* time, const std::string& log_file) const;

  CrlChainNode* crls() const { return crls_; }
  CrlChainNode* certificates() const { return certificates_; }

 private:
  const CmsTable& cms_;
  CrlChainNode* crls_ = nullptr;
  CrlChainNode* certificates_ = nullptr;
};

// Which step of a stop-list check gave its result.
enum class StopListStep { loading, crls, certificate };

// As check_stop_list, then, when the CRLs pass, `certificate` against them;
// `failed` tells which step a non-zero result comes from. Both chains are
// freed on every path.
int check_by_stop_list(const CmsTable& cms, const std::string& stop_list, const std::string& certificates,
                       const std::string& log_file, Certificate* certificate, StopListStep* failed);

// The stop list first (when given), then the signature of `file` in
// `detached`; the chain the check returns goes to `chain` (the caller
// frees it).
int check_cms_file(const CmsTable& cms, const std::string& file, const std::string& detached,
                   const CmsCheckPaths& paths, CrlChainNode** chain);

// The same for signer `signer` (from 1); 315 when there is no such signer.
int check_cms_signer(const CmsTable& cms, std::uint32_t signer, const std::string& file, const std::string& detached,
                     const CmsCheckPaths& paths, CrlChainNode** chain);

}  // namespace operations
