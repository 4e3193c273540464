// Certificates made in a test from the committed chain set: bytes patched
// in place (an extension's value, an identifier), or a certificate given a
// key of the core linked into the test and signed by it afresh (a
// look-alike of a root). The core linked into the test is not the build
// the library binds; signatures and keys travel between them as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cr_api.h"

namespace cms_test {

using Bytes = std::vector<uint8_t>;

// The bytes with the one occurrence of `from` (hex) replaced by `to` (hex,
// the same length); a test fails when `from` does not occur exactly once.
Bytes patched(const Bytes& der, const std::string& from, const std::string& to);

// A private key of the test's own core on a parameter set (1 A, 2 B, 3 C).
struct TestSigner {
  cr_handle key = 0;
  Bytes x509_key;  // its public key as a certificate holds it (X then Y)
};
TestSigner make_test_signer(int seed, int set);

// The certificate with the signer's public key in place of its own.
Bytes with_key(const Bytes& der, const TestSigner& signer);

// The certificate's to-be-signed bytes signed anew by the signer.
Bytes signed_by(const Bytes& der, const TestSigner& signer);

// The 64-byte public key a certificate holds (X then Y).
Bytes public_key_of(const Bytes& der);

// A core public-key base image: each key's 256-byte record stamped with its
// parameter set, then its identifier (code page 866) in a 32-byte field.
struct BaseKey {
  Bytes x509_key;
  int set;
  std::string id_866;
};
Bytes base_image(const std::vector<BaseKey>& keys);

}  // namespace cms_test
