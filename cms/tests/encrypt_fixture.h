// The CMS library in the test's own process with the core build of binding
// row A (the cr_ssl_ functions as scriptable stand-ins): sessions handed
// over by UseUser with keys from fixed private keys, and what the stand-ins
// return scripted per call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cms/tests/cms_fixture.h"
#include "cms/tests/der_walk.h"
#include "testing/library_variants/ssl_core.h"

namespace cms_test {

// What the stand-ins return for one encryption: the content's keystream,
// IV and content key, and each recipient's encrypted key, MAC, UKM and
// ephemeral key (all distinct, made from `seed`).
struct EncryptionScript {
  EncryptionScript(int recipients, int seed);
  void apply(const testing_support::SslCore& core) const;

  Bytes keystream, iv, content_key;
  std::vector<Bytes> encrypted_key, mac, ukm, ephemeral_key;
};

// `size` bytes that differ from one seed to another.
Bytes pattern(std::size_t size, int seed);

class EncryptFixture : public CmsFixture {
 public:
  static constexpr int kSessionKeys = 5;

  // Loaded once in the process and never unloaded.
  static testing_support::SslCore& core();
  static cr_handle session_key(int k);
  static Bytes session_public_key(int k);

 protected:
  void SetUp() override;
  void TearDown() override;

  // UseUser(row A, its context, session key k).
  void use_session(int k);

  // EncryptCms into a buffer large enough for one call.
  int encrypt(const std::vector<Bytes>& keys, const std::string& letters, const Bytes& data, Bytes& out);
  // DecryptCms of a copy of the message into a buffer of `room` bytes.
  int decrypt(const Bytes& message, Bytes& out, std::size_t room = 1 << 16);

  // A message OpenSSL made for session keys 0 to sessions - 1 (named by
  // their public keys), with what `openssl cms -cmsout -print` showed of
  // it: each session's DecryptCms hands the stand-in exactly the printed
  // IV, encrypted key, MAC, UKM, ephemeral key and encrypted content.
  void check_openssl_message(const Bytes& message, const std::string& print, int sessions);
};

// The private key of session k (32 bytes, as a key image holds it).
Bytes session_private_key(int k);

Bytes read_file(const std::string& path);
std::string text_of(const Bytes& bytes);
// The 64-byte public key in a DER certificate's subjectPublicKeyInfo.
Bytes certificate_key(const Bytes& certificate);
Bytes read_data_file(const std::string& name);
std::vector<Bytes> slices(const Bytes& bytes, std::size_t size);

}  // namespace cms_test
