/*
 * Reads the certificates and CRLs of a PKI set from a folder, decodes them, and compares the
 * re-encoding and the to-be-signed part with the bytes on disk. A certificate goes through three
 * inputs, DER, PEM and bare Base64, with the DER file as the reference for all of them. A failed
 * ASSERT returns from the whole function, so the stems after it are not checked.
 */
#include "asn1/tests/pki_set_checks.h"

#include <gtest/gtest.h>

#include "asn1/tests/asn1_test_support.h"
#include "asn1/tests/pki_fixture.h"

namespace asn1_test {

void check_certificate_files(const std::string& folder) {
  for (const std::string& stem : pki_certificates()) {
    SCOPED_TRACE(folder + "/" + stem);
    const std::vector<uint8_t> der = read_file(folder + "/" + stem + ".der");
    std::vector<uint8_t> pem = read_file(folder + "/" + stem + ".pem");
    ASSERT_FALSE(der.empty());
    ASSERT_FALSE(pem.empty());

    CertificateHandle from_der = decode_certificate(der);
    ASSERT_TRUE(from_der);
    EXPECT_EQ(hex(encode_certificate(from_der.get())), hex(der));
    EXPECT_EQ(hex(certificate_tbs(from_der.get())), hex(inner_element(der, 0)));

    // PEM is decoded in place: the caller's buffer holds the DER afterwards.
    Certificate* from_pem = nullptr;
    ASSERT_EQ(DecodeCertificate(pem.data(), static_cast<uint32_t>(pem.size()), &from_pem), 0);
    CertificateHandle pem_handle(from_pem);
    // Only the first der.size() bytes are compared: the vector keeps its PEM length, which is
    // longer than the DER now at its start.
    EXPECT_EQ(hex(pem.data(), der.size()), hex(der));
    EXPECT_EQ(hex(encode_certificate(from_pem)), hex(der));

    // Read from disk again, since the in-place decode has overwritten `pem`.
    const std::string base64 = pem_body(read_file(folder + "/" + stem + ".pem"));
    CertificateHandle from_base64 = decode_certificate(std::vector<uint8_t>(base64.begin(), base64.end()));
    ASSERT_TRUE(from_base64);
    EXPECT_EQ(hex(encode_certificate(from_base64.get())), hex(der));
  }
}

void check_crl_files(const std::string& folder) {
  for (const char* stem : {"crl", "crl_large"}) {
    SCOPED_TRACE(folder + "/" + stem);
    const std::vector<uint8_t> der = read_file(folder + "/" + stem + ".der");
    // An empty read skips only crl_large; an empty crl goes on to fail the assertion below.
    if (der.empty() && std::string(stem) == "crl_large") continue;
    ASSERT_FALSE(der.empty());
    CrlHandle crl = decode_crl(der);
    ASSERT_TRUE(crl);
    // Whole: hex of megabytes would make a failure unreadable.
    EXPECT_TRUE(encode_crl(crl.get()) == der);
    EXPECT_TRUE(crl_tbs(crl.get()) == inner_element(der, 0));
  }
}

}  // namespace asn1_test
