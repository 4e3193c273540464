// The CMS library against OpenSSL's GOST engine: file hashes equal
// `openssl dgst -md_gost94` (the empty file too), and a signature with its
// second of two signers removed passes `openssl cms -verify`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"
#include "testing/program_run.h"

namespace {

using cms_test::ChainFixture;

class CmsOpenssl : public ChainFixture {
 protected:
  // openssl with the GOST engine loaded by a configuration of the test's own.
  testing_support::ProgramRun openssl(std::vector<std::string> arguments) {
    const std::string configuration = path_of("openssl.cnf");
    std::ofstream(configuration) << "openssl_conf = openssl_init\n[openssl_init]\nengines = engine_section\n"
                                    "[engine_section]\ngost = gost_section\n[gost_section]\nengine_id = gost\n"
                                    "default_algorithms = ALL\n";
    setenv("OPENSSL_CONF", configuration.c_str(), 1);
    arguments.insert(arguments.begin(), "openssl");
    testing_support::ProgramRun run = testing_support::run_program_with_errors(arguments);
    unsetenv("OPENSSL_CONF");
    return run;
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
