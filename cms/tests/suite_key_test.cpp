// The fixture users' suite key files: each opens under the fixture master
// key and holds the key of the user's certificate, on its parameter set.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/tests/cms_fixture.h"
#include "cms/tests/suite_keys.h"

namespace {

using cms_test::CmsFixture;
using cms_test::FixtureUser;
using cms_test::SuiteKey;

// Returns the 64 raw key bytes, or an empty vector when decoding fails or the key has another
// size; the caller's size check turns that into a test failure.
std::vector<uint8_t> certificate_key(const std::string& der_path) {
  std::ifstream in(der_path, std::ios::binary);
  std::vector<uint8_t> der{std::istreambuf_iterator<char>(in), {}};
  Certificate* certificate = nullptr;
  if (CMS_ASN1(DecodeCertificate)(der.data(), static_cast<uint32_t>(der.size()), &certificate) != 0) return {};
  uint8_t wrapped[128];
  uint32_t wrapped_size = sizeof wrapped;
  std::vector<uint8_t> key(64);
  uint32_t key_size = 64;
  // Two steps: the first call yields the key still in its encoding, the second unwraps it to 64
  // bytes.
  int result = CMS_ASN1(GetCertificatePublicKey)(certificate, wrapped, &wrapped_size);
  if (result == 0) result = CMS_ASN1(DecodePublicKeyGostR34102001)(wrapped, wrapped_size, key.data(), &key_size);
  // Freed before the result is judged, so a failure in either step leaves nothing allocated.
  CMS_ASN1(FreeCertificate)(certificate);
  return result == 0 && key_size == 64 ? key : std::vector<uint8_t>();
}

TEST_F(CmsFixture, SuiteKeyFilesHoldTheCertificatesKeys) {
  for (const FixtureUser& user : cms_test::committed_users()) {
    SCOPED_TRACE(user.name);
    SuiteKey key(user);
    ASSERT_EQ(key.result(), 0);
    const std::vector<unsigned char> record = key.record();
    ASSERT_EQ(record.size(), 256u);
    // Byte 254 of the record is the parameter set's letter, such as 'Y' for user_XB.
    EXPECT_EQ(record[254], user.letter);
    uint8_t x509[64];
    uint32_t size = sizeof x509;
    ASSERT_EQ(CMS_ASN1(ConvertTorvexPublicKeyToX509)(record.data(), 256, x509, &size), 0);
    const std::vector<uint8_t> expected = certificate_key(user.path(".der"));
    // Must stop the test here: memcmp would otherwise read 64 bytes from an empty vector.
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_EQ(0, std::memcmp(x509, expected.data(), 64));
  }
}

}  // namespace
