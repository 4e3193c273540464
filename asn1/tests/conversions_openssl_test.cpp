// The conversions against OpenSSL's GOST engine and the crypto core: the
// engine's certificate keys load in the core and check the engine's
// signatures; certificates, requests and CMS signatures made around core
// keys and signed by the core pass openssl verify, openssl req -verify and
// openssl cms -verify; the signing times read here are OpenSSL's.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/conversions/shared_names.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/conversions_core_support.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/pki_openssl_support.h"
#include "asn1/time/library_time.h"
#include "core/result_codes.h"
#include "testing/openssl_gost_engine.h"

using namespace asn1_test;

namespace {

// Checks the conversions against OpenSSL in both directions: signatures made by the engine are
// checked by the core, and DER signed by the core is handed to the openssl program as files. The
// base fixture supplies the context, the folder and the signers, while the helpers here write a
// file and return its path for the command line. Each verification test also changes one bit and
// expects a refusal, so a pass cannot come from a check that accepts everything. The last test
// compares signing times with those in openssl's printed text.
class CoreOpenSsl : public signature_testing::SignatureTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the base fixture is set up only when the engine
    // loaded, and gtest then leaves out the test body.
    if (openssl_gost_engine() == nullptr) GTEST_SKIP() << "OpenSSL's GOST engine did not load";
    SignatureTest::SetUp();
  }
  // Writes the bytes unchanged and returns the path as text. A name used twice in one test means
  // the same path: the CMS test relies on the second write of content.txt replacing the first.
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    write_text(path, std::string(bytes.begin(), bytes.end()));
    return path.string();
  }
  // The -CAfile option reads PEM, so the DER is wrapped under the CERTIFICATE label before it is
  // written.
  std::string pem(const std::string& name, const std::vector<uint8_t>& der) {
    const std::filesystem::path path = folder_ / name;
    write_text(path, pem_text(der, "CERTIFICATE"));
    return path.string();
  }
};

TEST_F(CoreOpenSsl, EngineCertificateKeysCheckEngineSignaturesInTheCore) {
  const std::string pki = fresh_pki_folder();
  const std::vector<uint8_t> data = {'e', 'n', 'g', 'i', 'n', 'e', ' ', 'd', 'a', 't', 'a'};
  // The letter picks both the certificate and the parameter set given to the core: 'A' reads
  // user_A.der and sets 'A' on the context.
  for (const char set : {'A', 'B', 'C'}) {
    const std::string stem = std::string("user_") + set;
    CertificateHandle c = decode_certificate(read_file(pki + "/" + stem + ".der"));
    ASSERT_TRUE(c) << stem;
    uint8_t key[64], record[256];
    uint32_t key_size = sizeof key, record_size = sizeof record;
    ASSERT_EQ(GetCertificatePublicKeyGostR3410(c.get(), key, &key_size), 0);
    ASSERT_EQ(ConvertX509PublicKeyToTorvex(key, key_size, record, &record_size), 0);
    // The conversion sees only the 64 key bytes, so the parameter set has to reach the core
    // separately, through the context, before the signature is checked.
    ASSERT_EQ(cr_set_param(context_, CR_PARAM_PARAMSET, set), CR_OK);
    cr_handle pubkey = 0;
    ASSERT_EQ(cr_pkey_put(record, stem.c_str(), &pubkey), CR_OK);

    // The test owns this key and frees it right after signing, before a later assertion can leave
    // the loop.
    EVP_PKEY* private_key = pki_private_key(pki, stem);
    ASSERT_NE(private_key, nullptr);
    const std::vector<uint8_t> x509 = engine_signature(private_key, data);
    EVP_PKEY_free(private_key);
    ASSERT_EQ(x509.size(), 64u);
    uint8_t core_form[64];
    uint32_t size = 64;
    // The core takes a signature in its own form, the X.509 bytes in reverse order, so the
    // engine's output is converted before the check.
    ASSERT_EQ(ConvertX509SignatureToTorvex(x509.data(), 64, core_form, &size), 0);
    EXPECT_EQ(cr_check_buf(context_, pubkey, data.data(), static_cast<int>(data.size()), core_form, 64), CR_OK) << stem;
    // The first byte goes from 0x65 to 0x64. Expecting exactly CR_ERR_SIGNATURE tells a refused
    // signature from a call that failed for another reason.
    std::vector<uint8_t> changed = data;
    changed[0] ^= 1;
    EXPECT_EQ(cr_check_buf(context_, pubkey, changed.data(), static_cast<int>(changed.size()), core_form, 64),
              CR_ERR_SIGNATURE)
        << stem;
    cr_pkey_close(pubkey);
  }
}

TEST_F(CoreOpenSsl, CertificateAroundACoreKeyPassesOpensslVerify) {
  const signature_testing::Signer signer = make_signer("core-ca", 21, 1);
  std::vector<uint8_t> der = core_certificate(signer, "Core CA", 0x31);
  const std::string path = pem("core.pem", der);
  // The certificate is its own trust anchor. openssl does not check the signature of a self-signed
  // root unless -check_ss_sig asks for it, so the changed certificate below needs that option to
  // be refused.
  const testing_support::ProgramRun run = run_openssl({"verify", "-check_ss_sig", "-CAfile", path, path});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find(": OK"), std::string::npos) << run.output;
  // The self-signature is really checked: one changed bit fails.
  der[der.size() - 5] ^= 0x01;
  // The signature is the last element of a certificate, so the fifth byte from the end lies inside
  // it. The DER lengths stay whole and the file still parses.
  const std::string bad = pem("bad.pem", der);
  EXPECT_NE(run_openssl({"verify", "-check_ss_sig", "-CAfile", bad, bad}).code, 0);
}

TEST_F(CoreOpenSsl, RequestAroundACoreKeyPassesOpensslReqVerify) {
  const signature_testing::Signer signer = make_signer("core-req", 24, 1);
  std::vector<uint8_t> der = core_request(signer, "Core request");
  const std::string path = file("core.req", der);
  const testing_support::ProgramRun run = run_openssl({"req", "-verify", "-noout", "-inform", "DER", "-in", path});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("verify OK"), std::string::npos) << run.output;
  // One changed bit of the signature fails (openssl req ends with 0 either
  // way: its words tell).
  der[der.size() - 5] ^= 0x01;
  const testing_support::ProgramRun bad =
      run_openssl({"req", "-verify", "-noout", "-inform", "DER", "-in", file("bad.req", der)});
  // A missing "verify OK" would also be seen if openssl could not read the file, so "verify
  // failure" has to be present as well.
  EXPECT_EQ(bad.output.find("verify OK"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("verify failure"), std::string::npos) << bad.output;
}

TEST_F(CoreOpenSsl, CmsSignaturesOverCoreSignaturesPassOpensslCmsVerify) {
  const signature_testing::Signer first = make_signer("core-1", 22, 1);
  const signature_testing::Signer second = make_signer("core-2", 23, 1);
  const std::vector<uint8_t> first_certificate = core_certificate(first, "Core signer 1", 0x41);
  const std::vector<uint8_t> second_certificate = core_certificate(second, "Core signer 2", 0x42);
  std::vector<uint8_t> both = first_certificate;
  const std::string trusted = (folder_ / "trusted.pem").string();
  // Both certificates go into one trust file because the extended message has a signer for each,
  // and openssl must build a chain for both.
  write_text(trusted, pem_text(first_certificate, "CERTIFICATE") + pem_text(second_certificate, "CERTIFICATE"));
  const std::vector<uint8_t> data = read_file(std::string(ZARN_TEST_DATA_DIR) + "/gost_pki/cms_content.txt");
  const std::string content = file("content.txt", data);
  // -binary keeps openssl from translating line ends, which would change the hashed bytes, and
  // -purpose any drops the demand for an S/MIME certificate. Each run writes to the same "out"
  // file, so it must be read before the next run.
  auto verify = [&](const std::string& cms, bool detached) {
    std::vector<std::string> arguments = {"cms",
                                          "-verify",
                                          "-binary",
                                          "-inform",
                                          "DER",
                                          "-in",
                                          cms,
                                          "-CAfile",
                                          trusted,
                                          "-purpose",
                                          "any",
                                          "-out",
                                          (folder_ / "out").string()};
    if (detached) arguments.insert(arguments.end(), {"-content", content});
    return run_openssl(arguments);
  };

  const std::vector<uint8_t> attached = core_cms_signature(first, first_certificate, data, true);
  testing_support::ProgramRun run = verify(file("attached.p7s", attached), false);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(read_file((folder_ / "out").string()), data);

  // The earlier message is passed in and its signer is kept: openssl's exit code covers both
  // signatures, and the count below shows that there are two.
  const std::vector<uint8_t> extended = core_cms_signature(second, second_certificate, data, true, &attached);
  run = verify(file("extended.p7s", extended), false);
  EXPECT_EQ(run.code, 0) << run.output;
  const testing_support::ProgramRun printed =
      run_openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", (folder_ / "extended.p7s").string()});
  std::size_t signers = 0;
  // Each SignerInfo prints one signatureAlgorithm field, so the hits count the signers. Going on
  // from at + 1 avoids finding the same hit again.
  for (std::size_t at = printed.output.find("signatureAlgorithm:"); at != std::string::npos;
       at = printed.output.find("signatureAlgorithm:", at + 1))
    ++signers;
  EXPECT_EQ(signers, 2u) << printed.output;

  const std::vector<uint8_t> detached = core_cms_signature(first, first_certificate, data, false);
  run = verify(file("detached.p7s", detached), true);
  EXPECT_EQ(run.code, 0) << run.output;
  // A changed content fails.
  std::vector<uint8_t> changed = data;
  changed[0] ^= 1;
  // The new content goes under the path that `verify` already holds, so only the content differs
  // from the passing run.
  file("content.txt", changed);
  EXPECT_NE(verify(file("detached.p7s", detached), true).code, 0);
}

// "Dec 17 14:35:09 2026 GMT" as OpenSSL prints a UTCTime.
LibraryTime openssl_time(const std::string& text) {
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  LibraryTime time{};
  char month[4] = {};
  // %3s leaves room for the terminating zero in month[4], and %d skips the padding of a one-digit
  // day. Unless all six values are read, a zero time is returned, which the year check in the test
  // below turns into a failure.
  if (std::sscanf(text.c_str(), "%3s %d %d:%d:%d %d", month, &time.day, &time.hour, &time.minute, &time.second,
                  &time.year) != 6)
    return LibraryTime{};
  // Months count from 1: "Dec" is at index 11 and gives 12. An unknown name leaves 0.
  for (int m = 0; m < 12; ++m)
    if (std::string(month) == kMonths[m]) time.month = m + 1;
  return time;
}

TEST_F(CoreOpenSsl, SigningTimesAreOpenSsls) {
  const std::string path = std::string(ZARN_TEST_DATA_DIR) + "/gost_pki/cms_attached.der";
  const testing_support::ProgramRun printed = run_openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", path});
  std::vector<LibraryTime> expected;
  for (std::size_t at = printed.output.find("object: signingTime"); at != std::string::npos;
       at = printed.output.find("object: signingTime", at + 1)) {
    // The first UTCTIME: after the attribute's name is its value. The 8 skipped characters are
    // that label, and 30 are enough for the 24 of a printed time.
    const std::size_t time_at = printed.output.find("UTCTIME:", at);
    ASSERT_NE(time_at, std::string::npos);
    expected.push_back(openssl_time(printed.output.substr(time_at + 8, 30)));
  }
  ASSERT_EQ(expected.size(), 3u) << printed.output;
  const std::vector<uint8_t> cms = read_file(path);
  for (uint32_t signer = 1; signer <= 3; ++signer) {
    LibraryTime time{};
    ASSERT_EQ(GetBufferCmsSignatureTime(signer, cms.data(), static_cast<uint32_t>(cms.size()), &time), 0);
    // Signer numbers start at 1 in the call and at 0 in the vector, hence signer - 1.
    EXPECT_EQ(CompareTime(&time, &expected[signer - 1]), 0) << signer;
    EXPECT_GE(expected[signer - 1].year, 2024);
  }
}

}  // namespace
