// Signing tests: a fixture user's suite key handed to the session, chains
// of the committed set, and the library's outputs by the size query.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"
#include "cms/tests/suite_keys.h"

namespace cms_test {

class SigningFixture : public ChainFixture {
 protected:
  ~SigningFixture() override;

  // Opens the user's suite key and hands it to the session (UseUser).
  void use_key(const FixtureUser& user);
  // A list of the set's certificates, in the order given.
  CrlChainNode* chain_of(const std::vector<std::string>& files);
  // Runs a size-query export twice; `result` gets the second answer.
  static std::vector<uint8_t> queried(const std::function<int(uint8_t*, uint32_t*)>& query, int* result);
  // The content and the counts of a signature (GetBufferCmsDataAndInformation).
  struct Information {
    std::vector<uint8_t> content;
    uint32_t signers = 0, certificates = 0;
  };
  static Information information(std::vector<uint8_t> signature);

  std::unique_ptr<SuiteKey> key_;

 private:
  std::vector<CrlChainNode*> chains_;
};

// The committed chain's user1 and user2.
FixtureUser chain_user(const std::string& name);

}  // namespace cms_test
