/*
 * Edits DER certificates in place and signs them with keys held by the core linked into the test.
 * Replacements keep their length, so the DER lengths around them stay valid. The signing key and
 * the base image share one context, started on first use. A look-alike is made with
 * make_test_signer, then with_key, then signed_by, since the signature must cover the new key.
 * Problems are recorded as test expectations, and the functions still return to their caller.
 */
#include "cms/tests/test_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cms/binding/asn1_binding.h"
#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/generator/generator.h"
#include "core/generator/generator_testing.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "platform/lock.h"
#include "testing/test_vectors.h"

namespace cms_test {
namespace {

constexpr std::size_t kKeyLength = 64;
// 0x43 is 67: one byte of unused bits (00), the inner header 04 40 and 64 key bytes. The prefix is
// 5 bytes long, hence the `at + 5` where the key is read or replaced.
const char* const kKeyPrefix = "034300" "0440";  // BIT STRING { OCTET STRING (64) }

// A missing pattern gives der.size(), which callers must test before using the offset. A pattern
// found twice fails the test but still gives the first offset.
std::size_t find_once(const Bytes& der, const Bytes& pattern) {
  auto at = std::search(der.begin(), der.end(), pattern.begin(), pattern.end());
  EXPECT_NE(at, der.end()) << "pattern not found";
  if (at == der.end()) return der.size();
  // Starting one byte on, not after the match, also catches an overlapping occurrence.
  EXPECT_EQ(std::search(at + 1, der.end(), pattern.begin(), pattern.end()), der.end()) << "pattern found twice";
  return static_cast<std::size_t>(at - der.begin());
}

// The offset and length of the certificate's to-be-signed SEQUENCE (the
// first element inside the outer SEQUENCE, both with long-form lengths).
void tbs_span(const Bytes& der, std::size_t& offset, std::size_t& length) {
  // Reads the tag and length at `at`. For 30 82 01 F4 the count is 2, the content 1 * 256 + 244 =
  // 500 and the header 4 bytes; a length byte below 0x80 is itself the content length.
  auto header = [&](std::size_t at, std::size_t& content, std::size_t& header_length) {
    const uint8_t first = der.at(at + 1);
    if (first < 0x80) {
      content = first;
      header_length = 2;
      return;
    }
    const int count = first & 0x7F;
    content = 0;
    for (int i = 0; i < count; ++i) content = content * 256 + der.at(at + 2 + i);
    header_length = 2 + count;
  };
  std::size_t outer_content = 0, outer_header = 0, tbs_content = 0, tbs_header = 0;
  header(0, outer_content, outer_header);
  header(outer_header, tbs_content, tbs_header);
  offset = outer_header;
  // The signature covers the inner SEQUENCE with its own header: with two 4-byte headers and 500
  // bytes of content, the offset is 4 and the length 504.
  length = tbs_header + tbs_content;
}

// One context of the test's core for the signers, ended when the process
// ends (after the tests, before the core's own state goes).
class TestContext {
 public:
  TestContext() {
    EXPECT_TRUE(core::library_startup());
    EXPECT_EQ(generator_init(), CR_OK);
    std::uint8_t state[GENERATOR_STATE_SIZE];
    for (std::size_t i = 0; i < sizeof state; ++i) state[i] = static_cast<std::uint8_t>(i * 61 + 5);
    // Set after generator_init, so the generator starts from the same bytes (5, 66, 127, ...) in
    // each process.
    generator_testing::set_state(state, true);
    int flags = 0;
    EXPECT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &handle_), CR_OK);
  }
  ~TestContext() {
    if (handle_ != 0) cr_uninit(handle_);
  }
  cr_handle handle() const { return handle_; }

 private:
  cr_handle handle_ = 0;
};

cr_handle test_context() {
  // Built on the first call and shared afterwards; a failed expectation in the constructor counts
  // against the test that made that call.
  static TestContext context;
  return context.handle();
}

}  // namespace

Bytes patched(const Bytes& der, const std::string& from, const std::string& to) {
  const Bytes a = from_hex(from);
  const Bytes b = from_hex(to);
  EXPECT_EQ(a.size(), b.size());
  Bytes out = der;
  const std::size_t at = find_once(der, a);
  // With unequal lengths or no match, the copy is returned unchanged and the test has already
  // failed.
  if (at < der.size() && a.size() == b.size()) std::copy(b.begin(), b.end(), out.begin() + static_cast<long long>(at));
  return out;
}

TestSigner make_test_signer(int seed, int set) {
  const cr_handle context_handle = test_context();
  std::uint8_t private_key[PRIVATE_KEY_SIZE];
  // The same seed gives the same key; seed 1 starts 34, 45, 56. Seeds that differ by 256 also
  // coincide.
  for (std::size_t i = 0; i < sizeof private_key; ++i) private_key[i] = static_cast<std::uint8_t>(seed * 31 + i * 11 + 3);
  private_key[31] = 0x01;  // far below q of every set
  cr_context* context = nullptr;
  {
    // The lock covers the lookup and is released before the key is registered. The pointer stays
    // usable because the context lives until the process ends.
    platform::LockGuard guard(core::table_lock());
    context = static_cast<cr_context*>(core::handle_table().find(context_handle));
  }
  TestSigner signer;
  EXPECT_EQ(core::elgkey_register(context, private_key, "test-signer", set, &signer.key), CR_OK);
  cr_handle public_key = 0;
  // The public half comes from the same bytes and set as the registered key; otherwise signatures
  // would not verify under x509_key.
  EXPECT_EQ(core::pubkey_from_private(private_key, set, "test-signer", &public_key), CR_OK);
  Bytes record(PUBLIC_KEY_RECORD_SIZE);
  char name[33];
  int name_size = sizeof name;
  int record_size = PUBLIC_KEY_RECORD_SIZE;
  EXPECT_EQ(cr_pkey_getinfo(public_key, name, &name_size, record.data(), &record_size), CR_OK);
  cr_pkey_close(public_key);
  signer.x509_key.resize(kKeyLength);
  uint32_t key_size = kKeyLength;
  EXPECT_EQ(CMS_ASN1(ConvertTorvexPublicKeyToX509)(record.data(), PUBLIC_KEY_RECORD_SIZE, signer.x509_key.data(),
                                                   &key_size),
            0);
  return signer;
}

Bytes public_key_of(const Bytes& der) {
  const std::size_t at = find_once(der, from_hex(kKeyPrefix));
  if (at >= der.size()) return {};
  const auto start = der.begin() + static_cast<long long>(at + 5);
  return Bytes(start, start + kKeyLength);
}

// The old signature no longer fits the result until signed_by replaces it.
Bytes with_key(const Bytes& der, const TestSigner& signer) {
  Bytes out = der;
  const std::size_t at = find_once(der, from_hex(kKeyPrefix));
  if (at < der.size()) std::copy(signer.x509_key.begin(), signer.x509_key.end(), out.begin() + static_cast<long long>(at + 5));
  return out;
}

Bytes signed_by(const Bytes& der, const TestSigner& signer) {
  std::size_t offset = 0, length = 0;
  tbs_span(der, offset, length);
  uint8_t core_form[64];
  int size = sizeof core_form;
  EXPECT_EQ(cr_sign_buf(0, signer.key, der.data() + offset, static_cast<int>(length), core_form, &size), CR_OK);
  uint8_t x509[64];
  uint32_t x509_size = sizeof x509;
  EXPECT_EQ(CMS_ASN1(ConvertTorvexSignatureToX509)(core_form, 64, x509, &x509_size), 0);
  Bytes out = der;
  // A certificate ends with its signature value, so the last 64 bytes are overwritten; the input
  // must already carry a 64-byte signature.
  std::copy(x509, x509 + 64, out.end() - 64);
  return out;
}

Bytes base_image(const std::vector<BaseKey>& keys) {
  test_context();  // the test's core started
  Bytes image;
  for (const BaseKey& k : keys) {
    uint8_t record[PUBLIC_KEY_RECORD_SIZE];
    uint32_t record_size = sizeof record;
    EXPECT_EQ(CMS_ASN1(ConvertX509PublicKeyToTorvex)(k.x509_key.data(), kKeyLength, record, &record_size), 0);
    cr_handle key = 0;
    EXPECT_EQ(cr_pkey_put(record, "base-key", &key), CR_OK);
    // Set 1 picks 'A' and 3 picks 'C'; the set must be 1 to 3.
    EXPECT_EQ(cr_set_param(key, CR_PARAM_PARAMSET, "ABC"[k.set - 1]), CR_OK);
    char name[33];
    int name_size = sizeof name;
    int size = PUBLIC_KEY_RECORD_SIZE;
    // Read back into the same buffer, because the parameter set was put on the handle and not in
    // the local bytes.
    EXPECT_EQ(cr_pkey_getinfo(key, name, &name_size, record, &size), CR_OK);
    cr_pkey_close(key);
    image.insert(image.end(), record, record + PUBLIC_KEY_RECORD_SIZE);
    // Zero-padded to 32 bytes, which the identifier must not exceed. An entry is 256 + 32 = 288
    // bytes, so three keys make 864.
    Bytes field(32, 0);
    std::copy(k.id_866.begin(), k.id_866.end(), field.begin());
    image.insert(image.end(), field.begin(), field.end());
  }
  return image;
}

}  // namespace cms_test
