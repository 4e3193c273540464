// The chain walk's set (testing/gost_pki/make_walk_pki.sh: made afresh in
// native builds, the committed copy under Wine) as the library's objects:
// certificates, CRLs and lists whose nodes carry the file names a test
// gives, all freed with the fixture; the walk's log read back as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "asn1/asn1_api.h"
#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"

namespace cms_test {

std::vector<uint8_t> walk_file(const std::string& name);

// The UTF-8 text in code page 1251, as the log and the lists' file names
// hold it.
std::string cp1251_of(const std::string& utf8);

// (file of the set, a node's file name in UTF-8 or null for none).
using WalkEntries = std::vector<std::pair<std::string, const char*>>;

class WalkSetFixture : public ChainFixture {
 protected:
  ~WalkSetFixture() override;

  // Copies the set's file into the test's folder as `as`.
  void put_walk(const std::string& from, const std::string& as);

  Certificate* certificate(const std::string& name);
  X509Crl* crl(const std::string& name);

  CrlChainNode* certificate_list(const WalkEntries& entries);
  CrlChainNode* crl_list(const WalkEntries& entries);

  std::string log_path() const { return path_of("walk.log"); }
  std::string log_bytes() const;

  // The report as UTF-8, for looking for a line.
  std::string log_text() const;

 private:
  std::vector<Certificate*> certificates_;
  std::vector<X509Crl*> crls_;
  std::vector<CrlChainNode*> certificate_lists_;
  std::vector<CrlChainNode*> crl_lists_;
};

}  // namespace cms_test
