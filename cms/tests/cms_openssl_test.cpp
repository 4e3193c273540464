// The CMS library against OpenSSL's GOST engine: file hashes equal
// `openssl dgst -md_gost94` (the empty file too), and a signature with its
// second of two signers removed passes `openssl cms -verify`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"
#include "testing/openssl_program.h"

namespace {

using cms_test::ChainFixture;

class CmsOpenssl : public ChainFixture {
 protected:
  // openssl with the GOST engine loaded by a configuration of the test's own.
  testing_support::ProgramRun openssl(const std::vector<std::string>& arguments) {
    return testing_support::run_openssl_with_engine(path_of("openssl.cnf"), arguments);
  }
};

TEST_F(CmsOpenssl, FileHashesAreOpensslsGost94) {
  const std::vector<std::vector<uint8_t>> files = {{}, {'a', 'b', 'c'}, std::vector<uint8_t>(200000, 0xA5)};
  for (const std::vector<uint8_t>& bytes : files) {
    SCOPED_TRACE(bytes.size());
    put_bytes(bytes, "file.bin");
    uint8_t digest[32] = {};
    int length = 32;
    ASSERT_EQ(GetHashByFile(path_of("file.bin").c_str(), digest, &length), 0);
    // openssl prints the digest's bytes in the same order.
    const testing_support::ProgramRun run = openssl({"dgst", "-md_gost94", "-r", path_of("file.bin")});
    ASSERT_EQ(run.code, 0) << run.output;
    char hex[65] = {};
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(run.output.substr(0, 64), hex);
  }
}

TEST_F(CmsOpenssl, SecondOfTwoSignersRemovedStillVerifies) {
  put("two_attached.p7s", "two.p7s");
  put("root.pem", "root.pem");
  put("two_detached.p7s", "two_detached.p7s");
  put("content.txt", "content.txt");
  ASSERT_EQ(DeleteCmsSignerInfo(2, path_of("two.p7s").c_str(), path_of("left.p7s").c_str()), 0);
  ASSERT_EQ(DeleteCmsSignerInfo(2, path_of("two_detached.p7s").c_str(), path_of("left_detached.p7s").c_str()), 0);
  // The signing time of 2026 lies inside every certificate's window.
  testing_support::ProgramRun run = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", path_of("left.p7s"),
                                             "-CAfile", path_of("root.pem"), "-out", path_of("out.txt")});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("Verification successful"), std::string::npos) << run.output;
  EXPECT_EQ(read("out.txt"), read("content.txt"));
  run = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", path_of("left_detached.p7s"), "-content",
                 path_of("content.txt"), "-CAfile", path_of("root.pem"), "-out", path_of("out2.txt")});
  EXPECT_EQ(run.code, 0) << run.output;
  run = openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", path_of("left.p7s")});
  ASSERT_EQ(run.code, 0);
  // One signer left, the first (serial 0x11 = 17).
  const std::string signer = "d.issuerAndSerialNumber: \n          issuer: ";
  const std::size_t first = run.output.find(signer);
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(signer, first + 1), std::string::npos);
  EXPECT_NE(run.output.find("serialNumber: 17", first), std::string::npos);
}

}  // namespace

namespace {

// Signatures openssl makes now with the chain set's keys pass the complete
// check against the trusted root and the CRLs, each certificate of the
// chain with status 0; a changed data byte gives 324, a changed signature 2.
TEST_F(CmsOpenssl, OpensslSignaturesPassTheCompleteCheck) {
  put("content.txt", "content.txt");
  put("root.der", "root.der");
  put("crl_root.der", "crl_root.crl");
  put("crl_inter.der", "crl_inter.crl");
  for (const char* name : {"user1.pem", "user1.key", "user2.pem", "user2.key", "inter.pem"}) put(name, name);
  const std::string content = path_of("content.txt");
  auto sign = [&](const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> command = {"cms", "-sign", "-binary", "-md", "md_gost94", "-in", content, "-signer",
                                        path_of("user1.pem"), "-inkey", path_of("user1.key"), "-certfile",
                                        path_of("inter.pem"), "-out", path_of(out)};
    command.insert(command.end(), options.begin(), options.end());
    const testing_support::ProgramRun run = openssl(command);
    ASSERT_EQ(run.code, 0) << run.output;
  };
  sign("attached.p7s", {"-nodetach", "-outform", "DER"});
  sign("detached.p7s", {"-outform", "DER"});
  sign("attached_pem.p7s", {"-nodetach", "-outform", "PEM"});
  sign("detached_pem.p7s", {"-outform", "PEM"});
  sign("noattr.p7s", {"-nodetach", "-noattr", "-outform", "DER"});
  sign("noattr_detached.p7s", {"-noattr", "-outform", "DER"});
  const testing_support::ProgramRun resign =
      openssl({"cms", "-resign", "-binary", "-md", "md_gost94", "-inform", "DER", "-in", path_of("attached.p7s"),
               "-signer", path_of("user2.pem"), "-inkey", path_of("user2.key"), "-outform", "DER", "-out",
               path_of("resigned.p7s")});
  ASSERT_EQ(resign.code, 0) << resign.output;

  const std::string crls = path_of("*.crl"), trusted = path_of("root.der");
  auto check = [&](const std::string& data, const std::string& cms, uint32_t signer, std::vector<int>* statuses) {
    CrlChainNode* chain = nullptr;
    const std::string data_path = data.empty() ? "" : path_of(data);
    const int result = CheckCmsFileSignatureByPath(signer, nullptr, data.empty() ? nullptr : data_path.c_str(),
                                                   path_of(cms).c_str(), crls.c_str(), 0, trusted.c_str(), nullptr,
                                                   nullptr, &chain);
    statuses->clear();
    for (CrlChainNode* node = chain; node != nullptr; node = GetNextNode(node)) statuses->push_back(GetNodeStatus(node));
    FreeCertificateChain(chain);
    return result;
  };
  struct Case {
    const char* data;
    const char* cms;
    uint32_t signer;
  };
  for (const Case& c : {Case{"", "attached.p7s", 1}, Case{"content.txt", "detached.p7s", 1},
                        Case{"", "attached_pem.p7s", 1}, Case{"content.txt", "detached_pem.p7s", 1},
                        Case{"", "noattr.p7s", 1}, Case{"", "resigned.p7s", 1}}) {
    SCOPED_TRACE(c.cms);
    std::vector<int> statuses;
    EXPECT_EQ(check(c.data, c.cms, c.signer, &statuses), 0);
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0}));
  }
  std::vector<int> statuses;
  // user2 is in the intermediate's CRL, revoked before it signed.
  EXPECT_EQ(check("", "resigned.p7s", 2, &statuses), 332);
  EXPECT_EQ(statuses, (std::vector<int>{332, 0, 0}));
  // Without signed attributes a detached signature is over data it lacks.
  EXPECT_EQ(check("content.txt", "noattr_detached.p7s", 1, &statuses), 316);

  std::vector<uint8_t> changed = read("content.txt");
  changed[7] ^= 0x20;
  put_bytes(changed, "changed.txt");
  EXPECT_EQ(check("changed.txt", "detached.p7s", 1, &statuses), 324);
  EXPECT_EQ(check("changed.txt", "attached.p7s", 1, &statuses), 324);
  std::vector<uint8_t> signature = read("detached.p7s");
  signature[signature.size() - 20] ^= 0x01;  // inside the signature value, the last field
  put_bytes(signature, "false.p7s");
  EXPECT_EQ(check("content.txt", "false.p7s", 1, &statuses), 2);
  EXPECT_EQ(statuses, (std::vector<int>{2}));
}

}  // namespace

namespace {

// Attached signatures of MiBs (their content taken from the system's pages
// and read without intermediate copies), as DER, as PEM and streamed (BER,
// the content in segments): the content read through the CMS library is
// what `openssl cms -verify -noverify -out` writes, and each passes the
// complete check over the content it carries.
TEST_F(CmsOpenssl, LargeAttachedSignaturesGiveOpensslsContent) {
  std::vector<uint8_t> large(3 * 1024 * 1024 + 17);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 29 + (i >> 10));
  put_bytes(large, "large.bin");
  put("root.der", "root.der");
  for (const char* name : {"user1.pem", "user1.key", "inter.pem"}) put(name, name);
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  for (const Case& c : {Case{"large.p7s", {"-outform", "DER"}}, Case{"large_pem.p7s", {"-outform", "PEM"}},
                        Case{"large_stream.p7s", {"-stream", "-outform", "DER"}}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> command = {"cms", "-sign", "-nodetach", "-binary", "-md", "md_gost94", "-in",
                                        path_of("large.bin"), "-signer", path_of("user1.pem"), "-inkey",
                                        path_of("user1.key"), "-certfile", path_of("inter.pem"), "-out",
                                        path_of(c.name)};
    command.insert(command.end(), c.options.begin(), c.options.end());
    testing_support::ProgramRun run = openssl(command);
    ASSERT_EQ(run.code, 0) << run.output;
    run = openssl({"cms", "-verify", "-noverify", "-binary", "-inform", c.options.back(), "-in", path_of(c.name),
                   "-out", path_of("openssl.bin")});
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<uint8_t> expected = read("openssl.bin");
    ASSERT_EQ(expected, large);

    const std::vector<uint8_t> signature = read(c.name);
    std::vector<uint8_t> content(signature.size());
    uint32_t length = static_cast<uint32_t>(content.size());
    uint32_t signers = 0, certificates = 0;
    ASSERT_EQ(GetCmsDataAndInformation(path_of(c.name).c_str(), content.data(), &length, nullptr, nullptr, &signers,
                                       &certificates, nullptr),
              0);
    content.resize(length);
    EXPECT_EQ(content, expected);
    EXPECT_EQ(signers, 1u);
    EXPECT_EQ(certificates, 2u);

    const std::string trusted = path_of("root.der");
    EXPECT_EQ(CheckCmsFileSignatureByPath(1, nullptr, nullptr, path_of(c.name).c_str(), nullptr, 0, trusted.c_str(),
                                          nullptr, nullptr, nullptr),
              0);
  }
}

}  // namespace
