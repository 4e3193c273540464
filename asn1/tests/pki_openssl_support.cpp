/*
 * Connects the tests to OpenSSL in two ways: in-process, where the GOST engine loads keys and
 * signs, and through child processes that run the openssl program and a DER checker. The usual
 * path is to sign a to-be-signed part, write the finished object as PEM or DER, and pass its path
 * to a program whose exit code and output the test then checks.
 */
#include "asn1/tests/pki_openssl_support.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/engine.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "asn1/asn1_api.h"
#include "testing/openssl_gost_engine.h"

namespace asn1_test {

std::string fresh_pki_folder() { return ZARN_GOST_PKI_DIR; }

EVP_PKEY* pki_private_key(const std::string& folder, const std::string& stem) {
  // The engine comes first, since reading a GOST key needs its methods. The key returned belongs
  // to the caller, who frees it with EVP_PKEY_free.
  if (openssl_gost_engine() == nullptr) return nullptr;
  const std::string path = folder + "/" + stem + ".key";
  BIO* file = BIO_new_file(path.c_str(), "r");
  if (file == nullptr) return nullptr;
  EVP_PKEY* key = PEM_read_bio_PrivateKey(file, nullptr, nullptr, nullptr);
  BIO_free(file);
  return key;
}

std::vector<uint8_t> engine_signature(EVP_PKEY* key, const std::vector<uint8_t>& data) {
  ENGINE* engine = openssl_gost_engine();
  const EVP_MD* md = ENGINE_get_digest(engine, NID_id_GostR3411_94);
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  std::vector<uint8_t> signature(64);
  std::size_t length = signature.size();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, engine);
  // The order matters: the digest is computed before it is signed, and the null checks stand
  // before the calls that use those pointers. The first failure ends the chain.
  const bool ok = md != nullptr && EVP_Digest(data.data(), data.size(), digest, &digest_size, md, engine) == 1 &&
                  ctx != nullptr && EVP_PKEY_sign_init(ctx) == 1 &&
                  EVP_PKEY_sign(ctx, signature.data(), &length, digest, digest_size) == 1;
  EVP_PKEY_CTX_free(ctx);
  EXPECT_TRUE(ok);
  // Cut to the length the engine reported, or emptied on failure so that no zero bytes pass for a
  // signature.
  signature.resize(ok ? length : 0);
  return signature;
}

std::string pem_text(const std::vector<uint8_t>& der, const char* label) {
  uint32_t size = 0;
  EXPECT_EQ(EncodePem(der.data(), static_cast<uint32_t>(der.size()), label, nullptr, &size), 0);
  std::string text(size, '\0');
  EXPECT_EQ(EncodePem(der.data(), static_cast<uint32_t>(der.size()), label,
                      reinterpret_cast<uint8_t*>(text.data()), &size),
            0);
  return text;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  // Binary mode lets the same function write DER held in a string, zero bytes included.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

testing_support::ProgramRun run_openssl(const std::vector<std::string>& arguments) {
  const std::string configuration = fresh_pki_folder() + "/openssl.cnf";
  // The child process inherits this variable. It is set for the whole test process and is unset
  // after the run, whatever it held before.
  setenv("OPENSSL_CONF", configuration.c_str(), 1);
  std::vector<std::string> command = {"openssl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  testing_support::ProgramRun run = testing_support::run_program_with_errors(command);
  unsetenv("OPENSSL_CONF");
  return run;
}

testing_support::ProgramRun der_check(const std::vector<std::string>& files) {
  std::vector<std::string> command = {"python3", ZARN_DER_CHECK};
  command.insert(command.end(), files.begin(), files.end());
  return testing_support::run_program_with_errors(command);
}

}  // namespace asn1_test
