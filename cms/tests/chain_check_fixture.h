// The committed chain set as handles and lists for the chain checks: root
// (set A, 2020..2040), intermediate (set B), user1 (set A) and user2 (set
// C, revoked on 2025-03-01 in the intermediate's CRL), both 2021..2031;
// the CRLs of the root and the intermediate (2024..2039) and an old one of
// the intermediate (2020-06..2021-06). Everything made is freed with the
// fixture.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"
#include "cms/tests/chain_fixture.h"
#include "cms/tests/test_certificates.h"

namespace cms_test {

class ChainCheckFixture : public ChainFixture {
 protected:
  ~ChainCheckFixture() override;

  Certificate* certificate(const std::string& file) { return certificate_of(chain_file(file)); }
  Certificate* certificate_of(const Bytes& der);
  X509Crl* crl(const std::string& file) { return crl_of(chain_file(file)); }
  X509Crl* crl_of(const Bytes& der);

  // A certificate list of the bytes, each node with its file name (null:
  // none, as for certificates that came with a signature).
  CrlChainNode* certificate_list(const std::vector<std::pair<Bytes, const char*>>& entries);
  CrlChainNode* crl_list(const std::vector<std::pair<Bytes, const char*>>& entries);

  // The file names of a list's nodes ("-" for none) and their statuses.
  static std::vector<std::string> files_of(CrlChainNode* list);
  static std::vector<int> statuses_of(CrlChainNode* list);

  // The log file's bytes (code page 1251) and the same as UTF-8.
  std::string log_bytes() const;
  std::string log_text() const;
  std::string log_path() const { return path_of("walk.log"); }

 private:
  std::vector<Certificate*> certificates_;
  std::vector<X509Crl*> crls_;
  std::vector<CrlChainNode*> certificate_lists_;
  std::vector<CrlChainNode*> crl_lists_;
};

// The text in code page 1251 (as the log holds it).
std::string in_1251(const std::string& utf8);

}  // namespace cms_test
