// The complete check of a signer behind the ByPath exports, over OpenSSL's
// signatures and the chain set's files at explicit times: the signer's
// certificate carried or trusted, the chain to the trusted root with each
// certificate's status, revocation at the signing time, the freshest CRLs
// (every CRL when the check time is the signing time), CRLs whose own check
// fails, a look-alike chain that ends in a carried root, and the data given
// as a hash, a buffer, a file or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/cms_api.h"
#include "cms/tests/check_fixture.h"

namespace {

using cms_test::chain_file;

class CompleteCheck : public cms_test::ChainFixture {
 protected:
  CompleteCheck() {
    std::filesystem::create_directories(folder_.path() / "trusted");
    std::filesystem::create_directories(folder_.path() / "crls");
    put("root.der", "trusted/root.der");
    put("crl_root.der", "crls/crl_root.der");
    put("crl_inter.der", "crls/crl_inter.der");
    put("content.txt", "content.txt");
    for (const char* name : {"root", "inter", "user1", "user2", "spoof_root", "spoof_inter", "spoof_user"}) {
      const std::string pem = std::string(name) + ".pem";
      std::vector<uint8_t> bytes = chain_file(pem);
      Certificate* certificate = nullptr;
      EXPECT_EQ(CMS_ASN1(DecodeCertificate)(bytes.data(), static_cast<uint32_t>(bytes.size()), &certificate), 0);
      names_[cms::certificate_bytes(certificate)] = name;
      CMS_ASN1(FreeCertificate)(certificate);
    }
  }
  ~CompleteCheck() override { FreeCertificateChain(chain_); }

  struct Stores {
    std::string crls;
    std::string trusted;
    int skip_crl_integrity;
    Stores(std::string c = "crls/*.der", std::string t = "trusted/*.der", int skip = 0)
        : crls(std::move(c)), trusted(std::move(t)), skip_crl_integrity(skip) {}
  };

  // CheckCmsFileSignatureByPath over files of the test's folder ("" for
  // none); the chain as "name status" from the checked certificate up.
  int check_file(const std::string& data, const std::string& cms, const LibraryTime* time, const Stores& stores = Stores(),
                 uint32_t signer = 1) {
    FreeCertificateChain(chain_);
    chain_ = reinterpret_cast<CrlChainNode*>(1);  // set to null by the call
    const std::string data_path = data.empty() ? "" : path_of(data);
    const std::string crls = stores.crls.empty() ? "" : path_of(stores.crls);
    const std::string trusted = stores.trusted.empty() ? "" : path_of(stores.trusted);
    return CheckCmsFileSignatureByPath(signer, time, data.empty() ? nullptr : data_path.c_str(),
                                       path_of(cms).c_str(), crls.empty() ? nullptr : crls.c_str(),
                                       stores.skip_crl_integrity, trusted.c_str(), path_of("base.bin").c_str(),
                                       path_of("check.log").c_str(), &chain_);
  }

  std::vector<std::string> chain() const {
    std::vector<std::string> out;
    for (CrlChainNode* node = chain_; node != nullptr; node = GetNextNode(node)) {
      const auto found = names_.find(cms::certificate_bytes(GetNodeCertificate(node)));
      out.push_back((found == names_.end() ? std::string("?") : found->second) + " " +
                    std::to_string(GetNodeStatus(node)));
    }
    return out;
  }

  // The signer's signing time as the signature holds it.
  LibraryTime* signing_time(const std::string& file, uint32_t signer) {
    LibraryTime* t = time(2000, 1, 1);
    std::vector<uint8_t> bytes = chain_file(file);
    EXPECT_EQ(GetBufferCmsSignatureTime(signer, bytes.data(), static_cast<uint32_t>(bytes.size()), t), 0);
    return t;
  }

  CrlChainNode* chain_ = nullptr;
  std::map<std::vector<uint8_t>, std::string> names_;
};

using Chain = std::vector<std::string>;

TEST_F(CompleteCheck, OpensslSignaturesAgainstTheTrustedRootAndItsCrls) {
  put("content.txt", "changed.txt");
  {
    std::vector<uint8_t> changed = read("changed.txt");
    changed[3] ^= 0x01;
    put_bytes(changed, "changed.txt");
  }
  std::vector<uint8_t> false_signature = chain_file("one_attached.p7s");
  false_signature[false_signature.size() - 10] ^= 0x01;  // inside the last signer's signature value
  put_bytes(false_signature, "false.p7s");
  for (const char* name : {"one_attached.p7s", "one_detached.p7s", "two_attached.p7s", "two_attached_pem.p7s",
                           "check_noattr_attached.p7s", "check_large_noattr.p7s", "check_resigned.p7s",
                           "check_detached_pem.p7s", "check_spoofed.p7s", "check_nocerts.p7s"})
    put(name, name);

  const Chain good = {"user1 0", "inter 0", "root 0"};
  struct Case {
    const char* name;
    const char* data;
    const char* cms;
    uint32_t signer;
    int result;
    Chain chain;
  };
  const Case cases[] = {
      {"attached", "", "one_attached.p7s", 1, 0, good},
      {"attached, its data named", "content.txt", "one_attached.p7s", 1, 0, good},
      {"detached", "content.txt", "one_detached.p7s", 1, 0, good},
      {"PEM", "content.txt", "check_detached_pem.p7s", 1, 0, good},
      {"no signed attributes", "", "check_noattr_attached.p7s", 1, 0, good},
      {"no signed attributes, over 8192 bytes", "", "check_large_noattr.p7s", 1, 0, good},
      {"added by -resign", "", "check_resigned.p7s", 1, 0, good},
      // user2 was revoked on 2025-03-01, before it signed.
      {"second signer revoked", "", "two_attached.p7s", 2, 332, {"user2 332", "inter 0", "root 0"}},
      {"resigned by the revoked one", "", "check_resigned.p7s", 2, 332, {"user2 332", "inter 0", "root 0"}},
      {"detached without its data", "", "one_detached.p7s", 1, 316, {}},
      {"a changed data byte", "changed.txt", "one_detached.p7s", 1, 324, {}},
      {"a changed data byte, attached", "changed.txt", "one_attached.p7s", 1, 324, {}},
      {"a changed signature", "", "false.p7s", 1, 2, {"user1 2"}},
      // A data file that is named but not there is never made up for by
      // the carried content.
      {"a missing data file", "missing.txt", "one_attached.p7s", 1, 12, {}},
      // The signer's certificate found among the trusted files alone.
      {"no certificate carried", "content.txt", "check_nocerts.p7s", 1, 326, {}},
      // Names of the bank's root and intermediate over keys of their own:
      // the real intermediate's CRL finds no issuer among them.
      {"look-alike chain", "content.txt", "check_spoofed.p7s", 1, 333, {"spoof_user 333"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_file(c.data, c.cms, time(2027, 1, 1), {}, c.signer), c.result);
    EXPECT_EQ(chain(), c.chain);
  }
  // With the signer's and the intermediate's certificates trusted too.
  put("inter.der", "trusted/inter.der");
  put("user1.der", "trusted/user1.der");
  EXPECT_EQ(check_file("content.txt", "check_nocerts.p7s", time(2027, 1, 1)), 0);
  EXPECT_EQ(chain(), good);
  // The CRLs now check; the look-alike chain ends in its carried root.
  EXPECT_EQ(check_file("content.txt", "check_spoofed.p7s", time(2027, 1, 1)), 328);
  EXPECT_EQ(chain(), Chain({"spoof_user 0", "spoof_inter 0", "spoof_root 328"}));
}

TEST_F(CompleteCheck, TimesStoresAndCrlIntegrity) {
  put("two_attached.p7s", "two.p7s");
  put("one_attached.p7s", "one.p7s");
  struct Case {
    const char* name;
    uint32_t signer;
    const LibraryTime* time;
    Stores stores;
    int result;
    Chain chain;
  };
  // user1 is valid until 2031-01-01; the CRLs until 2039.
  const Case cases[] = {
      {"expired at the check time", 1, time(2032, 6, 1), {}, 329, {"user1 329"}},
      {"not yet valid at the check time", 1, time(2020, 6, 1), {}, 329, {"user1 329"}},
      {"now", 1, nullptr, {}, 0, {"user1 0", "inter 0", "root 0"}},
      {"no CRLs", 2, time(2027, 1, 1), {"", "trusted/*.der", 0}, 0, {"user2 0", "inter 0", "root 0"}},
      // The CRLs' issuers are not found either.
      {"no trusted root", 1, time(2027, 1, 1), {"crls/*.der", "", 0}, 333, {"user1 333"}},
      {"no trusted root, no CRLs", 1, time(2027, 1, 1), {"", "", 0}, 326, {"user1 0", "inter 326"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_file("", c.signer == 1 ? "one.p7s" : "two.p7s", c.time, c.stores, c.signer), c.result);
    EXPECT_EQ(chain(), c.chain);
  }
  // A CRL whose signature does not verify fails the CRLs' own check, and
  // with that check skipped it still revokes.
  std::vector<uint8_t> crl = chain_file("crl_inter.der");
  crl[crl.size() - 5] ^= 0x01;
  put_bytes(crl, "crls/crl_inter.der");
  EXPECT_EQ(check_file("", "two.p7s", time(2027, 1, 1), {}, 2), 333);
  EXPECT_EQ(chain(), Chain({"user2 333"}));
  EXPECT_EQ(check_file("", "two.p7s", time(2027, 1, 1), {"crls/*.der", "trusted/*.der", 1}, 2), 332);
  EXPECT_EQ(chain(), Chain({"user2 332", "inter 0", "root 0"}));
}

TEST_F(CompleteCheck, EveryCrlCountsWhenTheCheckTimeIsTheSigningTime) {
  // A fresher CRL of the intermediate lists nothing: checked at another
  // time, only it is used and user2 passes; at its own signing time every
  // CRL is, and the older one revokes it.
  put("crl_inter_fresh.der", "crls/crl_inter_fresh.der");
  put("two_attached.p7s", "two.p7s");
  EXPECT_EQ(check_file("", "two.p7s", time(2027, 1, 1), {}, 2), 0);
  EXPECT_EQ(chain(), Chain({"user2 0", "inter 0", "root 0"}));
  EXPECT_EQ(check_file("", "two.p7s", signing_time("two_attached.p7s", 2), {}, 2), 332);
  EXPECT_EQ(chain(), Chain({"user2 332", "inter 0", "root 0"}));
}

TEST_F(CompleteCheck, TheSixFormsTakeTheDataAndTheSignatureAlike) {
  const std::vector<uint8_t> content = chain_file("content.txt");
  std::vector<uint8_t> changed = content;
  changed[0] ^= 0x01;
  const std::vector<uint8_t> hash = cms_test::hash_of(content);
  const std::vector<uint8_t> other_hash = cms_test::hash_of(changed);
  put("one_detached.p7s", "detached.p7s");
  const std::vector<uint8_t> detached = chain_file("one_detached.p7s");
  const LibraryTime* t = time(2027, 1, 1);
  const std::string crls = path_of("crls/*.der"), trusted = path_of("trusted/*.der");
  const std::string cms_file = path_of("detached.p7s"), data_file = path_of("content.txt");
  auto run = [&](int form, const std::vector<uint8_t>* data) -> int {
    FreeCertificateChain(chain_);
    chain_ = nullptr;
    std::vector<uint8_t> cms = detached;
    const uint32_t n = static_cast<uint32_t>(cms.size());
    const uint8_t* d = data == nullptr ? nullptr : data->data();
    const uint32_t dn = data == nullptr ? 0 : static_cast<uint32_t>(data->size());
    const char* c = crls.c_str();
    const char* tr = trusted.c_str();
    switch (form) {
      case 0: return CheckBufferCmsHashSignatureByPath(1, t, d, dn, cms.data(), n, c, 0, tr, nullptr, nullptr, &chain_);
      case 1: return CheckBufferCmsBufferSignatureByPath(1, t, d, dn, cms.data(), n, c, 0, tr, nullptr, nullptr, &chain_);
      case 2: return CheckCmsHashSignatureByPath(1, t, d, dn, cms_file.c_str(), c, 0, tr, nullptr, nullptr, &chain_);
      default: return CheckCmsBufferSignatureByPath(1, t, d, dn, cms_file.c_str(), c, 0, tr, nullptr, nullptr, &chain_);
    }
  };
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    const bool by_hash = form == 0 || form == 2;
    EXPECT_EQ(run(form, by_hash ? &hash : &content), 0);
    EXPECT_EQ(chain().size(), 3u);
    EXPECT_EQ(run(form, by_hash ? &other_hash : &changed), 324);
    EXPECT_EQ(run(form, nullptr), 316);
  }
  const std::vector<uint8_t> short_hash(16, 0);
  EXPECT_EQ(run(0, &short_hash), 32);
  std::vector<uint8_t> cms = detached;
  EXPECT_EQ(CheckBufferCmsFileSignatureByPath(1, t, data_file.c_str(), cms.data(), static_cast<uint32_t>(cms.size()),
                                              crls.c_str(), 0, trusted.c_str(), nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(CheckBufferCmsFileSignatureByPath(1, t, nullptr, cms.data(), static_cast<uint32_t>(cms.size()),
                                              crls.c_str(), 0, trusted.c_str(), nullptr, nullptr, nullptr),
            316);
  EXPECT_EQ(CheckBufferCmsHashSignatureByPath(0, t, hash.data(), 32, cms.data(), static_cast<uint32_t>(cms.size()),
                                              crls.c_str(), 0, trusted.c_str(), nullptr, nullptr, nullptr),
            32);
  EXPECT_EQ(CheckCmsFileSignatureByPath(1, t, data_file.c_str(), path_of("none.p7s").c_str(), crls.c_str(), 0,
                                        trusted.c_str(), nullptr, nullptr, nullptr),
            12);
}

}  // namespace
