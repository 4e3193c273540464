// The committed chain set (testing/gost_pki/cms_chain) copied into a test's
// folder under the names a test gives, and ASN.1 values made through the
// library's own binding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "cms/tests/cms_fixture.h"

namespace cms_test {

std::vector<uint8_t> chain_file(const std::string& name);

class ChainFixture : public CmsFixture {
 protected:
  ~ChainFixture() override;

  // Copies the set's file `from` into the test's folder as `as`.
  void put(const std::string& from, const std::string& as);
  void put_bytes(const std::vector<uint8_t>& bytes, const std::string& as);
  std::vector<uint8_t> read(const std::string& name) const;

  // A library time, freed with the fixture.
  LibraryTime* time(int year, int month, int day);

 private:
  std::vector<LibraryTime*> times_;
};

}  // namespace cms_test
