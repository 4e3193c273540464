// The GOST PKI made by OpenSSL's engine (testing/gost_pki/make_gost_pki.sh)
// as the certificate and CRL tests read it: its files, the byte ranges of
// their parts, and handles that free themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

namespace asn1_test {

// The certificates of a set, by file stem.
inline const std::vector<std::string>& pki_certificates() {
  static const std::vector<std::string> stems = {"ca", "user_A", "user_B", "user_C", "user_XA", "user_XB"};
  return stems;
}
// The parameter set of each user certificate, as OpenSSL names it.
inline const std::vector<std::string>& pki_user_sets() {
  static const std::vector<std::string> sets = {"A", "B", "C", "XA", "XB"};
  return sets;
}

// The whole file; an empty vector when it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);

// The bytes of the index-th element inside the outer element of `der`
// (tbsCertificate or tbsCertList: 0), exactly as they stand there.
std::vector<uint8_t> inner_element(const std::vector<uint8_t>& der, int index);

// The text between a PEM text's marker lines.
std::string pem_body(const std::vector<uint8_t>& pem);

struct CertificateDeleter {
  void operator()(Certificate* certificate) const { FreeCertificate(certificate); }
};
using CertificateHandle = std::unique_ptr<Certificate, CertificateDeleter>;

struct CrlDeleter {
  void operator()(X509Crl* crl) const { FreeX509Crl(crl); }
};
using CrlHandle = std::unique_ptr<X509Crl, CrlDeleter>;

CrlHandle decode_crl(const std::vector<uint8_t>& der);
std::vector<uint8_t> encode_crl(const X509Crl* crl);
std::vector<uint8_t> crl_tbs(const X509Crl* crl);

// Decodes a copy of the bytes; null (and a test failure) when that fails.
CertificateHandle decode_certificate(std::vector<uint8_t> data);

// EncodeCertificate by the size query.
std::vector<uint8_t> encode_certificate(const Certificate* certificate);
// GetCertificateToBeSignedPart by the size query.
std::vector<uint8_t> certificate_tbs(const Certificate* certificate);

}  // namespace asn1_test
