/*
 * Builds test objects around a core key in one pattern: fill the structure through the asn1 calls,
 * take its to-be-signed bytes, have the core sign them, convert the signature to X.509 order and
 * put it in. What is signed must be complete before those bytes are taken, or the signature would
 * cover something else. core_x509_signature does the signing step for the three builders. Failed
 * calls are recorded as test failures without stopping the builder; only a ca.der that does not
 * decode ends it early, with an empty vector.
 */
#include "asn1/tests/conversions_core_support.h"

#include <gtest/gtest.h>

#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/cms_fixture.h"
#include "asn1/tests/pki_fixture.h"
#include "asn1/tests/request_fixture.h"
#include "asn1/time/library_time.h"
#include "core/result_codes.h"

namespace asn1_test {

std::vector<uint8_t> core_x509_signature(cr_handle key, const std::vector<uint8_t>& data) {
  uint8_t core_form[64];
  int size = sizeof core_form;
  EXPECT_EQ(cr_sign_buf(0, key, data.data(), static_cast<int>(data.size()), core_form, &size), CR_OK);
  std::vector<uint8_t> x509(64);
  uint32_t x509_size = 64;
  EXPECT_EQ(ConvertTorvexSignatureToX509(core_form, 64, x509.data(), &x509_size), 0);
  return x509;
}

std::vector<uint8_t> core_digest(const std::vector<uint8_t>& data) {
  cr_handle hash = 0;
  std::vector<uint8_t> digest(32);
  int size = 32;
  EXPECT_EQ(cr_hash_open(&hash), CR_OK);
  EXPECT_EQ(cr_hash_calc(hash, data.data(), static_cast<int>(data.size())), CR_OK);
  EXPECT_EQ(cr_hash_return(hash, digest.data(), &size), CR_OK);
  // The expectations above do not return on failure, so the handle is closed even when hashing
  // went wrong.
  cr_hash_close(hash);
  return digest;
}

std::vector<uint8_t> core_certificate(const signature_testing::Signer& signer, const std::string& name,
                                      uint8_t serial) {
  // The CA certificate serves as a template. Key, key identifier, serial number, names and
  // signature are replaced below; the rest, such as the validity period and the signature
  // algorithm, stays as in the file.
  CertificateHandle certificate = decode_certificate(read_file(std::string(ZARN_TEST_DATA_DIR) + "/gost_pki/ca.der"));
  if (!certificate) return {};
  Certificate* c = certificate.get();
  uint8_t key[64];
  uint32_t key_size = sizeof key;
  EXPECT_EQ(ConvertTorvexPublicKeyToX509(signer.record.data(), 256, key, &key_size), 0);
  EXPECT_EQ(SetCertificateGostR34102001PublicKey(c, key, 64), 0);
  // Works from the certificate alone, so it has to follow the key: called earlier, it would see
  // the template's key instead of the signer's.
  EXPECT_EQ(SetCertificateSubjectKeyIdentifier(c), 0);
  EXPECT_EQ(SetCertificateSerialNumber(c, &serial, 1), 0);
  X509Name* subject = nullptr;
  EXPECT_EQ(CreateX509Name(&subject), 0);
  EXPECT_EQ(AddX509NameEntry(subject, reinterpret_cast<const uint8_t*>(name.data()), static_cast<uint32_t>(name.size()),
                             12, prefixed("2.5.4.3").data(), 1),
            0);
  // The same name as subject and issuer makes the certificate self-issued. It was created here, so
  // it is freed here, after both setters have used it.
  EXPECT_EQ(SetCertificateSubject(c, subject), 0);
  EXPECT_EQ(SetCertificateIssuer(c, subject), 0);
  FreeX509Name(subject);
  const std::vector<uint8_t> tbs = certificate_tbs(c);
  const std::vector<uint8_t> signature = core_x509_signature(signer.key, tbs);
  EXPECT_EQ(SetCertificateSignature(c, signature.data(), 64), 0);
  return encode_certificate(c);
}

std::vector<uint8_t> core_request(const signature_testing::Signer& signer, const std::string& name) {
  CertificateHandle ca = decode_certificate(read_file(std::string(ZARN_TEST_DATA_DIR) + "/gost_pki/ca.der"));
  if (!ca) return {};
  uint8_t algorithm[64];
  uint32_t algorithm_size = sizeof algorithm;
  const std::vector<uint8_t> params = queried_bytes([&](uint8_t* o, uint32_t* s) {
    // The call gives two results: the OID goes to algorithm on the side, the parameters to the
    // queried buffer. The capacity is set on each run, so a repeated run does not start from the
    // size written by the last one.
    algorithm_size = sizeof algorithm;
    return GetCertificatePublicKeyAlgorithmOidAndParameters(ca.get(), algorithm, &algorithm_size, o, s);
  });
  Pkcs10CertReq* created = nullptr;
  EXPECT_EQ(CreatePKCS10CertReq(&created), 0);
  RequestHandle request(created);
  Pkcs10CertReq* r = request.get();
  EXPECT_EQ(SetPKCS10CertReqVersion(r, 0), 0);
  X509Name* subject = nullptr;
  // This name belongs to the request and is filled in place, so unlike the one in core_certificate
  // it is neither set back nor freed.
  EXPECT_EQ(GetPKCS10CertReqSubject(r, &subject), 0);
  EXPECT_EQ(AddX509NameEntry(subject, reinterpret_cast<const uint8_t*>(name.data()), static_cast<uint32_t>(name.size()),
                             12, prefixed("2.5.4.3").data(), 1),
            0);
  EXPECT_EQ(SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(r, algorithm, params.data(),
                                                               static_cast<uint32_t>(params.size())),
            0);
  uint8_t key[64];
  uint32_t key_size = sizeof key;
  EXPECT_EQ(ConvertTorvexPublicKeyToX509(signer.record.data(), 256, key, &key_size), 0);
  EXPECT_EQ(SetPKCS10CertReqGostR34102001PublicKey(r, key, 64), 0);
  EXPECT_EQ(SetPKCS10CertReqGostR34102001SignatureAlgorithmID(r, 100, 0), 0);
  const std::vector<uint8_t> signature = core_x509_signature(signer.key, request_tbs(r));
  EXPECT_EQ(SetPKCS10CertReqSignature(r, signature.data(), 64), 0);
  return encode_request(r);
}

std::vector<uint8_t> core_cms_signature(const signature_testing::Signer& signer,
                                        const std::vector<uint8_t>& certificate, const std::vector<uint8_t>& data,
                                        bool attached, const std::vector<uint8_t>* existing) {
  const std::vector<uint8_t> digest = core_digest(data);
  // The digest and this time are used twice, for the bytes to be signed and for the assembly. They
  // must be the same both times, or the assembled attributes would differ from the signed ones.
  const LibraryTime time = {2026, 12, 17, 12, 34, 56};
  // The signed attributes as the assembly writes them: their DER is what
  // the signer signs.
  const std::vector<uint8_t> to_be_signed = queried_bytes(
      [&](uint8_t* o, uint32_t* s) { return GetCmsSignedDataToBeSignedPart(digest.data(), 32, &time, o, s); });
  // The core signs the attributes, not the data; the data is covered through its digest, which is
  // why a detached signature is made the same way.
  const std::vector<uint8_t> signature = core_x509_signature(signer.key, to_be_signed);
  const std::vector<uint8_t> digest_oid = prefixed("1.2.643.2.2.9");
  const std::vector<uint8_t> signature_oid = prefixed("1.2.643.2.2.19");
  const uint8_t* certificates[] = {certificate.data()};
  const uint32_t lengths[] = {static_cast<uint32_t>(certificate.size())};
  int result = -1;
  std::vector<uint8_t> out = queried_bytes(
      [&](uint8_t* o, uint32_t* s) {
        return CreateCmsFileSignature2(
            attached ? data.data() : nullptr, attached ? static_cast<uint32_t>(data.size()) : 0, digest.data(), 32,
            &time, digest_oid.data(), nullptr, 0, certificate.data(), static_cast<uint32_t>(certificate.size()),
            certificates, lengths, 1, signature_oid.data(), nullptr, 0, 1, nullptr, nullptr, signature.data(), 64,
            existing ? existing->data() : nullptr, existing ? static_cast<uint32_t>(existing->size()) : 0, o, s);
      },
      &result);
  EXPECT_EQ(result, 0);
  return out;
}

}  // namespace asn1_test
