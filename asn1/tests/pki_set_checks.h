// Checks run on a whole GOST PKI set, the committed one on every target and
// a freshly made one natively: every file OpenSSL made decodes and encodes
// back to its own bytes, its to-be-signed part is the file's, and its PEM,
// bare Base64 and DER forms decode equal.
#pragma once

#include <string>

namespace asn1_test {

void check_certificate_files(const std::string& folder);
// crl.der, and crl_large.der when the set has one.
void check_crl_files(const std::string& folder);

}  // namespace asn1_test
