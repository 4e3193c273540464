// Certificates, requests and CMS signatures around keys of the crypto core: the key
// put in by ConvertTorvexPublicKeyToX509, the core's signature put in by
// ConvertTorvexSignatureToX509, and the way back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "core/cr_api.h"
#include "core/signature/tests/signature_fixture.h"

namespace asn1_test {

// A self-issued CA certificate shaped like the PKI set's CA (parameter set
// A): the signer's public key, the subject and issuer "CN=<name>", the
// serial, signed by the signer through the core.
std::vector<uint8_t> core_certificate(const signature_testing::Signer& signer, const std::string& name, uint8_t serial);

// A PKCS#10 request of the signer's public key (parameter set A) for
// "CN=<name>", signed by the signer through the core.
std::vector<uint8_t> core_request(const signature_testing::Signer& signer, const std::string& name);

// The core's signature of the bytes, in X.509 byte order.
std::vector<uint8_t> core_x509_signature(cr_handle key, const std::vector<uint8_t>& data);

// The core's GOST R 34.11-94 digest of the bytes.
std::vector<uint8_t> core_digest(const std::vector<uint8_t>& data);

// A CMS signature by the signer over the data (detached when `attached` is
// false), or `existing` extended by one more signer; the certificates are
// put in the SignedData.
std::vector<uint8_t> core_cms_signature(const signature_testing::Signer& signer,
                                        const std::vector<uint8_t>& certificate, const std::vector<uint8_t>& data,
                                        bool attached, const std::vector<uint8_t>* existing = nullptr);

}  // namespace asn1_test
