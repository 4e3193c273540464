// The crypto core's keys and signatures through X.509: a certificate and a
// request around a core key, signed by the core, gives back through the conversions a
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
#include "asn1/tests/request_fixture.h"
#include "core/result_codes.h"

using namespace asn1_test;

namespace {

// Adds nothing of its own: context_ and make_signer come from the base fixture, and the name
// groups these tests.
class CoreConversions : public signature_testing::SignatureTest {};

// The key (by ConvertX509PublicKeyToTorvex) and the signature (by
// ConvertX509SignatureToTorvex) of a certificate or request, as the core
// checks them over the to-be-signed bytes.
int check_in_core(cr_handle context, const std::vector<uint8_t>& key, const std::vector<uint8_t>& signature,
                  const std::vector<uint8_t>& tbs, const signature_testing::Signer& signer) {
  uint8_t record[256], core_signature[64];
  uint32_t record_size = sizeof record, signature_size = sizeof core_signature;
  EXPECT_EQ(ConvertX509PublicKeyToTorvex(key.data(), static_cast<uint32_t>(key.size()), record, &record_size), 0);
  // Two pieces of the 256-byte record are compared, bytes 0 to 31 and 64 to 95: together the 64
  // bytes that an X.509 key of this kind carries.
  EXPECT_EQ(hex(record, 32), hex(signer.record.data(), 32));
  EXPECT_EQ(hex(record + 64, 32), hex(signer.record.data() + 64, 32));
  EXPECT_EQ(ConvertX509SignatureToTorvex(signature.data(), static_cast<uint32_t>(signature.size()), core_signature,
                                         &signature_size),
            0);
  // The certificates and requests here use parameter set A, so the context is set to it before the
  // key is loaded and checked.
  EXPECT_EQ(cr_set_param(context, CR_PARAM_PARAMSET, 'A'), CR_OK);
  cr_handle pubkey = 0;
  EXPECT_EQ(cr_pkey_put(record, "from-x509", &pubkey), CR_OK);
  // Kept rather than returned at once, so that the second check still runs and pubkey is closed;
  // the calling test compares it with CR_OK.
  const int result = cr_check_buf(context, pubkey, tbs.data(), static_cast<int>(tbs.size()), core_signature, 64);
  // Unconverted, the X.509 byte order does not check.
  EXPECT_EQ(cr_check_buf(context, pubkey, tbs.data(), static_cast<int>(tbs.size()), signature.data(), 64),
            CR_ERR_SIGNATURE);
  cr_pkey_close(pubkey);
  return result;
}

TEST_F(CoreConversions, CertificateKeyAndSignatureCheckBackInTheCore) {
  const signature_testing::Signer signer = make_signer("core-A", 11, 1);
  // The certificate is encoded by the builder and decoded again here, so key and signature are
  // read from DER and not from the object they were put into.
  CertificateHandle c = decode_certificate(core_certificate(signer, "Core signer", 0x21));
  ASSERT_TRUE(c);
  const std::vector<uint8_t> key =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCertificatePublicKeyGostR3410(c.get(), o, s); });
  const std::vector<uint8_t> signature =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCertificateSignature(c.get(), o, s); });
  // The to-be-signed bytes come from the decoded certificate. The check passes only if they equal
  // those the core signed, so it also covers their way through encoding and decoding.
  EXPECT_EQ(check_in_core(context_, key, signature, certificate_tbs(c.get()), signer), CR_OK);
}

TEST_F(CoreConversions, RequestKeyAndSignatureCheckBackInTheCore) {
  const signature_testing::Signer signer = make_signer("core-req", 13, 1);
  RequestHandle r = decode_request(core_request(signer, "Core request"));
  ASSERT_TRUE(r);
  const std::vector<uint8_t> key =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetPKCS10CertReqPublicKeyGostR3410(r.get(), o, s); });
  const std::vector<uint8_t> signature =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetPKCS10CertReqSignature(r.get(), o, s); });
  EXPECT_EQ(check_in_core(context_, key, signature, request_tbs(r.get()), signer), CR_OK);
}

TEST_F(CoreConversions, CmsSignatureOverACoreSignatureReadsBack) {
  const signature_testing::Signer signer = make_signer("core-cms", 12, 1);
  // The certificate has to come from the same signer: its issuer and serial number name the signer
  // in the CMS, and the comparison below relies on them.
  const std::vector<uint8_t> certificate = core_certificate(signer, "Core CMS signer", 0x22);
  const std::vector<uint8_t> data = {'d', 'a', 't', 'a'};
  const std::vector<uint8_t> cms = core_cms_signature(signer, certificate, data, true);
  SignedDataHandle sd = signed_data_of(cms);
  ASSERT_TRUE(sd);
  CmsSignerInfo* si = nullptr;
  ASSERT_EQ(GetCmsSignedDataSignerInfo(sd.get(), 0, &si), 0);
  CertificateHandle c = decode_certificate(certificate);
  EXPECT_EQ(CompareSignerInfoAndCertificate(si, c.get()), 0);
  // These bytes must equal the ones core_cms_signature got from GetCmsSignedDataToBeSignedPart and
  // had signed; any difference in the written attributes makes the final check fail.
  const std::vector<uint8_t> signed_attributes =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignerInfoEncodedSignedAttributes(si, o, s); });
  const std::vector<uint8_t> signature =
      queried_bytes([&](uint8_t* o, uint32_t* s) { return GetCmsSignerInfoSignature(si, o, s); });
  uint8_t core_signature[64];
  uint32_t size = 64;
  // Asserted, not just expected, because core_signature is uninitialised until the conversion
  // fills it and the check below would read it.
  ASSERT_EQ(ConvertX509SignatureToTorvex(signature.data(), 64, core_signature, &size), 0);
  // Checks with the signer's own public key handle, so this test depends on the signature
  // conversion but not on the one for keys.
  EXPECT_EQ(cr_check_buf(context_, signer.pubkey, signed_attributes.data(), static_cast<int>(signed_attributes.size()),
                         core_signature, 64),
            CR_OK);
}

}  // namespace
