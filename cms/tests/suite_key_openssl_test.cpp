// The fixture users' suite key files against OpenSSL's GOST engine: a
// signature the core makes with each one verifies with `openssl dgst` and
// the user's certificate, for the committed sets and a set made afresh.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/tests/cms_fixture.h"
#include "cms/tests/suite_keys.h"
#include "testing/openssl_program.h"

namespace {

using cms_test::FixtureUser;
using cms_test::SuiteKey;

class SuiteKeyOpenssl : public cms_test::CmsFixture {
 protected:
  // Runs the program with the test folder's openssl.cnf; callers judge the exit code and the text
  // in the returned run.
  testing_support::ProgramRun openssl(const std::vector<std::string>& arguments) {
    return testing_support::run_openssl_with_engine(path_of("openssl.cnf"), arguments);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, and a
  // program started next reads all of it.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(path_of(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(SuiteKeyOpenssl, CoreSignaturesVerifyWithTheCertificates) {
  // Seven committed users and five of the fresh set: twelve rounds.
  std::vector<FixtureUser> users = cms_test::committed_users();
  for (const FixtureUser& user : cms_test::pki_users(ZARN_GOST_PKI_DIR)) users.push_back(user);
  // The zero byte and the two bytes above 0x7F would show up a step that treats the data as text.
  const std::vector<uint8_t> data = {'p', 'a', 'y', ' ', '2', '4', 0x00, 0xFF, 0x80};
  write("data.bin", data);
  for (const FixtureUser& user : users) {
    SCOPED_TRACE(user.path(""));
    SuiteKey key(user);
    ASSERT_EQ(key.result(), 0);
    uint8_t core_form[64];
    int size = sizeof core_form;
    ASSERT_EQ(cr_sign_buf(key.context(), key.key(), data.data(), static_cast<int>(data.size()), core_form, &size), 0);
    std::vector<uint8_t> x509(64);
    uint32_t x509_size = 64;
    // OpenSSL reads the signature in the certificate's layout, not in the core's own, so it is
    // converted before it is written.
    ASSERT_EQ(CMS_ASN1(ConvertTorvexSignatureToX509)(core_form, 64, x509.data(), &x509_size), 0);
    write("signature.bin", x509);
    // dgst -verify takes a bare public key, so it is first extracted from the certificate.
    testing_support::ProgramRun run =
        openssl({"x509", "-in", user.path(".pem"), "-pubkey", "-noout", "-out", path_of("public.pem")});
    ASSERT_EQ(run.code, 0) << run.output;
    run = openssl({"dgst", "-md_gost94", "-verify", path_of("public.pem"), "-signature", path_of("signature.bin"),
                   path_of("data.bin")});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("Verified OK"), std::string::npos) << run.output;
    // One byte of the signature changed: refused.
    x509[10] ^= 1;
    // Key and data files stay as they were, so the refusal can come from the signature alone.
    write("signature.bin", x509);
    run = openssl({"dgst", "-md_gost94", "-verify", path_of("public.pem"), "-signature", path_of("signature.bin"),
                   path_of("data.bin")});
    EXPECT_NE(run.code, 0) << run.output;
  }
}

}  // namespace
