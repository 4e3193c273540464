// The crypto core's keys and signatures through X.509: a certificate around
// a core key, signed by the core, gives back through the conversions a
// public key the core loads and a signature the core checks; a CMS
// signature assembled over a core signature reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/conversions_core_support.h"
#include "asn1/tests/pki_fixture.h"
#include "core/result_codes.h"

using namespace asn1_test;

namespace {

class CoreConversions : public signature_testing::SignatureTest {};

TEST_F(CoreConversions, CertificateKeyAndSignatureCheckBackInTheCore) {
  const signature_testing::Signer signer = make_signer("core-A", 11, 1);
  const std::vector<uint8_t> der = core_certificate(signer, "Core signer", 0x21);
  CertificateHandle c = decode_certificate(der);
  ASSERT_TRUE(c);

  uint8_t key[64], record[256], signature[64], core_signature[64];
  uint32_t key_size = sizeof key, record_size = sizeof record, signature_size = sizeof signature;
  ASSERT_EQ(GetCertificatePublicKeyGostR3410(c.get(), key, &key_size), 0);
  ASSERT_EQ(ConvertX509PublicKeyToTorvex(key, key_size, record, &record_size), 0);
  EXPECT_EQ(hex(record, 32), hex(signer.record.data(), 32));
  EXPECT_EQ(hex(record + 64, 32), hex(signer.record.data() + 64, 32));

  ASSERT_EQ(cr_set_param(context_, CR_PARAM_PARAMSET, 'A'), CR_OK);
  cr_handle pubkey = 0;
  ASSERT_EQ(cr_pkey_put(record, "from-x509", &pubkey), CR_OK);
  ASSERT_EQ(GetCertificateSignature(c.get(), signature, &signature_size), 0);
  ASSERT_EQ(signature_size, 64u);
  ASSERT_EQ(ConvertX509SignatureToTorvex(signature, 64, core_signature, &signature_size), 0);
  const std::vector<uint8_t> tbs = certificate_tbs(c.get());
  EXPECT_EQ(cr_check_buf(context_, pubkey, tbs.data(), static_cast<int>(tbs.size()), core_signature, 64), CR_OK);
  // Unconverted, the X.509 byte order does not check.
  EXPECT_EQ(cr_check_buf(context_, pubkey, tbs.data(), static_cast<int>(tbs.size()), signature, 64),
            CR_ERR_SIGNATURE);
  cr_pkey_close(pubkey);
}

TEST_F(CoreConversions, CmsSignatureOverACoreSignatureReadsBack) {
  const signature_testing::Signer signer = make_signer("core-cms", 12, 1);
  const std::vector<uint8_t> certificate = core_certificate(signer, "Core CMS signer", 0x22);
  const std::vector<uint8_t> data = {'d', 'a', 't', 'a'};
  const std::vector<uint8_t> cms = core_cms_signature(signer, certificate, data, true);
  SignedDataHandle sd = signed_data_of(cms);
  ASSERT_TRUE(sd);
  CmsSignerInfo* si = nullptr;
  ASSERT_EQ(GetCmsSignedDataSignerInfo(sd.get(), 0, &si), 0);
  CertificateHandle c = decode_certificate(certificate);
  EXPECT_EQ(CompareSignerInfoAndCertificate(si, c.get()), 0);
  const std::vector<uint8_t> signed_attributes =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignerInfoEncodedSignedAttributes(si, o, s); });
  const std::vector<uint8_t> signature =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignerInfoSignature(si, o, s); });
  uint8_t core_signature[64];
  uint32_t size = 64;
  ASSERT_EQ(ConvertX509SignatureToTorvex(signature.data(), 64, core_signature, &size), 0);
  EXPECT_EQ(cr_check_buf(context_, signer.pubkey, signed_attributes.data(),
                         static_cast<int>(signed_attributes.size()), core_signature, 64),
            CR_OK);
}

}  // namespace
