// OpenSSL and its GOST engine as the referee of certificates and CRLs (native
// only): the fresh GOST PKI set made in the build tree, signing our
// to-be-signed parts in-process with the set's keys, and the openssl program
// run on what we wrote.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/program_run.h"

namespace asn1_test {

// The set made by make_gost_pki.sh in the build tree, with crl_large.der.
std::string fresh_pki_folder();

// A private key of the set ("ca", "user_A", ...), with the engine's methods.
EVP_PKEY* pki_private_key(const std::string& folder, const std::string& stem);

// The GOST R 34.11-94 with GOST R 34.10-2001 signature of the bytes, as
// X509_sign would put it in the signatureValue.
std::vector<uint8_t> engine_signature(EVP_PKEY* key, const std::vector<uint8_t>& data);

// The PEM text of DER under the label.
std::string pem_text(const std::vector<uint8_t>& der, const char* label);
void write_text(const std::filesystem::path& path, const std::string& text);

// Runs openssl with the engine loaded by the set's configuration file; its
// standard error is in the output.
testing_support::ProgramRun run_openssl(const std::vector<std::string>& arguments);

// The independent DER checker (testing/der_check.py) on the files.
testing_support::ProgramRun der_check(const std::vector<std::string>& files);

}  // namespace asn1_test
