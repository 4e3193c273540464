/*
 * Gives signing tests a session that holds a user's key, lists of certificates, and the library's
 * outputs as vectors. A test calls use_key before it signs; the key and the lists then belong to
 * the fixture until it ends.
 */
#include "cms/tests/signing_fixture.h"

#include <gtest/gtest.h>

#include "cms/chains/chain_list.h"

namespace cms_test {

SigningFixture::~SigningFixture() {
  // The session gives up the key here because key_ closes it only after this body.
  UseUser(nullptr, 0, 0);
  for (CrlChainNode* chain : chains_) FreeCertificateChain(chain);
}

void SigningFixture::use_key(const FixtureUser& user) {
  UseUser(nullptr, 0, 0);
  key_ = std::make_unique<SuiteKey>(user);
  ASSERT_EQ(key_->result(), 0) << user.name;
  ASSERT_EQ(UseUser(nullptr, key_->context(), key_->key()), 0);
}

CrlChainNode* SigningFixture::chain_of(const std::vector<std::string>& files) {
  CrlChainNode* list = nullptr;
  for (const std::string& file : files) {
    // Each certificate overwrites the same file, and joining at the tail keeps the given order.
    put(file, "chain_part.der");
    CrlChainNode* part = nullptr;
    EXPECT_EQ(CreateCertificateOrCrlChainByPath(0, path_of("chain_part.der").c_str(), &part, 0), 0) << file;
    if (list == nullptr) {
      list = part;
    } else {
      GetLastNode(list)->next = part;
    }
  }
  chains_.push_back(list);
  return list;
}

std::vector<uint8_t> SigningFixture::queried(const std::function<int(uint8_t*, uint32_t*)>& query, int* result) {
  uint32_t size = 0;
  *result = query(nullptr, &size);
  // A failed size query ends here, so its error is the one reported.
  if (*result != 0) return {};
  std::vector<uint8_t> out(size);
  *result = query(out.data(), &size);
  // Cut to the size written, or emptied on failure.
  out.resize(*result == 0 ? size : 0);
  return out;
}

SigningFixture::Information SigningFixture::information(std::vector<uint8_t> signature) {
  Information info;
  uint32_t length = 0, digests = 0, crls = 0;
  int version = 0;
  EXPECT_EQ(GetBufferCmsDataAndInformation(signature.data(), static_cast<uint32_t>(signature.size()), nullptr, &length,
                                           &version, &digests, &info.signers, &info.certificates, &crls),
            0);
  info.content.resize(length);
  if (length != 0) {
    EXPECT_EQ(GetBufferCmsDataAndInformation(signature.data(), static_cast<uint32_t>(signature.size()),
                                             info.content.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
  }
  return info;
}

// The letter is the key's parameter set: A for user1, C otherwise.
FixtureUser chain_user(const std::string& name) { return {CMS_CHAIN_DIR, name, name == "user1" ? 'A' : 'C'}; }

}  // namespace cms_test
