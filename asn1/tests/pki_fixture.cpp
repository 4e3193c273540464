/*
 * Reads PKI files, cuts DER and PEM apart, and wraps the library's certificate and CRL calls for
 * the tests. The encoders and the to-be-signed getters run twice, first with a null output for the
 * size and then into a vector of that size. Decoders hand the new object to a handle that frees
 * it. Failures are recorded with EXPECT, so the caller goes on and has to check for null or empty
 * results itself.
 */
#include "asn1/tests/pki_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace asn1_test {

std::vector<uint8_t> read_file(const std::string& path) {
  // Binary mode and stream buffer iterators keep the bytes as they are, white space included. A
  // stream that did not open is at its end at once.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> inner_element(const std::vector<uint8_t>& der, int index) {
  uint8_t cls, constructed;
  uint32_t tag, content_length, header_length;
  int indefinite;
  uint32_t at = 0;
  if (GetAsn1ObjectInfo(der.data(), static_cast<uint32_t>(der.size()), &cls, &constructed, &tag, &content_length,
                        &indefinite, &header_length) != 0)
    return {};
  // Skips the outer header alone, which puts the walk on the first inner element.
  at = header_length;
  for (int i = 0;; ++i) {
    if (GetAsn1ObjectInfo(der.data() + at, static_cast<uint32_t>(der.size() - at), &cls, &constructed, &tag,
                          &content_length, &indefinite, &header_length) != 0)
      return {};
    // Header and content together are the step to the next element. With a 4-byte outer header and
    // a first element of 4 + 300 bytes, index 1 starts at 308. This relies on definite lengths, as
    // DER has them.
    const uint32_t size = header_length + content_length;
    if (i == index) return std::vector<uint8_t>(der.begin() + at, der.begin() + at + size);
    at += size;
  }
}

std::string pem_body(const std::vector<uint8_t>& pem) {
  const std::string text(pem.begin(), pem.end());
  // Starts after the line break that ends the BEGIN line, so the label is skipped. The break
  // before the END line stays in the result.
  const std::size_t begin = text.find('\n', text.find("-----BEGIN")) + 1;
  const std::size_t end = text.find("-----END");
  return text.substr(begin, end - begin);
}

CertificateHandle decode_certificate(std::vector<uint8_t> data) {
  Certificate* certificate = nullptr;
  EXPECT_EQ(DecodeCertificate(data.data(), static_cast<uint32_t>(data.size()), &certificate), 0);
  // The bytes are this function's own copy and die on return, so the certificate must not depend
  // on them.
  return CertificateHandle(certificate);
}

std::vector<uint8_t> encode_certificate(const Certificate* certificate) {
  uint32_t size = 0;
  EXPECT_EQ(EncodeCertificate(certificate, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeCertificate(certificate, out.data(), &size), 0);
  return out;
}

std::vector<uint8_t> certificate_tbs(const Certificate* certificate) {
  uint32_t size = 0;
  EXPECT_EQ(GetCertificateToBeSignedPart(certificate, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(GetCertificateToBeSignedPart(certificate, out.data(), &size), 0);
  return out;
}

CrlHandle decode_crl(const std::vector<uint8_t>& der) {
  X509Crl* crl = nullptr;
  EXPECT_EQ(DecodeX509Crl(der.data(), static_cast<uint32_t>(der.size()), &crl), 0);
  return CrlHandle(crl);
}

std::vector<uint8_t> encode_crl(const X509Crl* crl) {
  uint32_t size = 0;
  EXPECT_EQ(EncodeX509Crl(crl, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(EncodeX509Crl(crl, out.data(), &size), 0);
  return out;
}

std::vector<uint8_t> crl_tbs(const X509Crl* crl) {
  uint32_t size = 0;
  EXPECT_EQ(GetX509CrlToBeSignedPart(crl, nullptr, &size), 0);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(GetX509CrlToBeSignedPart(crl, out.data(), &size), 0);
  return out;
}

}  // namespace asn1_test
