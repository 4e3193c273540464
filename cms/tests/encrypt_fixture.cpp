/*
 * Binds the CMS library to a core whose cryptographic calls are scripted and recorded, and
 * supplies the repeatable bytes, keys and files that the encryption tests share. A test fills the
 * core from an EncryptionScript, calls encrypt or decrypt, then reads the recorded calls back. The
 * core and its session keys are statics built on first use and shared by the tests of the process,
 * while SetUp and TearDown renew the binding and clear scripts and calls around each test.
 */
#include "cms/tests/encrypt_fixture.h"

#include <fstream>
#include <iterator>

#include "cms/cms_api.h"
#include "cms/tests/openssl_print.h"

namespace cms_test {

Bytes pattern(std::size_t size, int seed) {
  Bytes out(size);
  // The multiplier is odd, so different seeds start from different states. The same seed and size
  // repeat the same bytes in every run, which the committed messages depend on; a shorter pattern
  // is a prefix of a longer one.
  std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
  for (std::uint8_t& byte : out) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

EncryptionScript::EncryptionScript(int recipients, int seed)
    : keystream(pattern(37, seed)), iv(pattern(8, seed + 1)), content_key(pattern(32, seed + 2)) {
  for (int i = 0; i < recipients; ++i) {
    // Four seeds for each recipient, clear of the three used above: with seed 5, recipient 0 takes
    // 15 to 18 and recipient 1 takes 19 to 22.
    const int s = seed + 10 + 4 * i;
    encrypted_key.push_back(pattern(32, s));
    mac.push_back(pattern(4, s + 1));
    ukm.push_back(pattern(8, s + 2));
    ephemeral_key.push_back(pattern(64, s + 3));
  }
}

void EncryptionScript::apply(const testing_support::SslCore& core) const {
  // Call -1 ties an output to no single call, so one script serves several decryptions; the key
  // outputs below belong to call i, the recipient's index.
  core.set_output(zarn_ssl_encrypt_data, -1, zarn_ssl_buffer, keystream);
  core.set_output(zarn_ssl_encrypt_data, -1, zarn_ssl_iv, iv);
  core.set_output(zarn_ssl_encrypt_data, -1, zarn_ssl_content_key, content_key);
  for (std::size_t i = 0; i < encrypted_key.size(); ++i) {
    const int call = static_cast<int>(i);
    core.set_output(zarn_ssl_encrypt_key, call, zarn_ssl_encrypted_key, encrypted_key[i]);
    core.set_output(zarn_ssl_encrypt_key, call, zarn_ssl_mac, mac[i]);
    core.set_output(zarn_ssl_encrypt_key, call, zarn_ssl_ukm, ukm[i]);
    core.set_output(zarn_ssl_encrypt_key, call, zarn_ssl_ephemeral_key, ephemeral_key[i]);
  }
  // Decryption undoes the encryption's keystream.
  core.set_output(zarn_ssl_decrypt_data, -1, zarn_ssl_buffer, keystream);
}

Bytes session_private_key(int k) {
  Bytes key = pattern(32, 1000 + k);
  // Small at either end, so that the key lies below the group order
  // whichever byte order the image has.
  key.front() = 0x01;
  key.back() = 0x01;
  return key;
}

testing_support::SslCore& EncryptFixture::core() {
  // Its keys and context are closed at exit; the build stays loaded.
  static testing_support::SslCore loaded(ZARN_ROW_A_CORE);
  static bool seeded = false;
  // The generator is seeded once, and tried again on the next use if that failed. The script runs
  // key 66 at 0, 67 at 905, 68 at 1820: the gaps keep growing, so no two are equal.
  if (!seeded && loaded.ok()) {
    testing_support::EnvironmentScope script;
    std::wstring events;
    for (int i = 0; i < 80; ++i)
      events += L"key " + std::to_wstring(66 + i % 25) + L" " + std::to_wstring(900 * i + 5 * i * i) + L";";
    script.set("ZARN_RANDOM_SCRIPT", events);
    seeded = loaded.seed_generator();
    EXPECT_TRUE(seeded) << "the row-A build's generator";
  }
  return loaded;
}

cr_handle EncryptFixture::session_key(int k) {
  static std::vector<cr_handle> keys;
  // All keys are loaded together on first use and the handles outlive core().reset(). An index
  // outside 0 to 4 makes at() throw.
  if (keys.empty())
    for (int i = 0; i < kSessionKeys; ++i) keys.push_back(core().load_key(session_private_key(i).data()));
  return keys.at(static_cast<std::size_t>(k));
}

Bytes EncryptFixture::session_public_key(int k) {
  static std::vector<Bytes> keys;
  if (keys.empty())
    for (int i = 0; i < kSessionKeys; ++i) keys.push_back(core().public_key(session_key(i)));
  return keys.at(static_cast<std::size_t>(k));
}

void EncryptFixture::SetUp() {
  // The binding that other tests left (the suite's core) is forgotten, so
  // that the hand-over binds row A.
  UseUser(nullptr, 0, 0);
  CloseUser();
  ASSERT_TRUE(core().ok());
  // Loads every key before the reset, so a key that fails to load stops the test here.
  for (int k = 0; k < kSessionKeys; ++k) ASSERT_EQ(session_public_key(k).size(), 64u) << k;
  core().reset();
  use_session(0);
}

void EncryptFixture::TearDown() {
  // Row A must not stay bound: tests on the suite's own core run in the same process.
  UseUser(nullptr, 0, 0);
  CloseUser();
  core().reset();
}

void EncryptFixture::use_session(int k) {
  ASSERT_EQ(UseUser(core().module(), core().context(), session_key(k)), 0);
}

int EncryptFixture::encrypt(const std::vector<Bytes>& keys, const std::string& letters, const Bytes& data,
                            Bytes& out) {
  Bytes joined;
  for (const Bytes& key : keys) joined.insert(joined.end(), key.begin(), key.end());
  // A recipient info with a 64-byte key identifier and a 167-byte key transport takes 273 bytes,
  // so 400 each leaves room to spare.
  out.assign(data.size() + 400 * keys.size() + 1024, 0);
  uint32_t size = static_cast<uint32_t>(out.size());
  const int result = EncryptCms(static_cast<int>(keys.size()), joined.data(), letters.c_str(), data.data(),
                                static_cast<uint32_t>(data.size()), out.data(), &size);
  // size goes in as the capacity and comes back as the length written; a failure leaves out empty.
  out.resize(result == 0 ? size : 0);
  return result;
}

int EncryptFixture::decrypt(const Bytes& message, Bytes& out, std::size_t room) {
  // Works on a copy, so the caller can decrypt the same message again for another session.
  Bytes copy = message;
  out.assign(room, 0);
  uint32_t size = static_cast<uint32_t>(out.size());
  const int result = DecryptCms(copy.data(), static_cast<uint32_t>(copy.size()), out.data(), &size);
  out.resize(result == 0 ? size : 0);
  return result;
}

void EncryptFixture::check_openssl_message(const Bytes& message, const std::string& print, int sessions) {
  const PrintedEnvelope printed = parse_cms_print(print);
  ASSERT_EQ(printed.recipients.size(), static_cast<std::size_t>(sessions));
  ASSERT_EQ(printed.iv.size(), 8u);
  ASSERT_FALSE(printed.content.empty());
  for (int k = 0; k < sessions; ++k) {
    SCOPED_TRACE(k);
    const PrintedRecipient* recipient = nullptr;
    for (const PrintedRecipient& r : printed.recipients)
      if (r.key_id == session_public_key(k)) recipient = &r;
    ASSERT_NE(recipient, nullptr) << "no recipient named by session " << k << "'s key";
    const TransportFields fields = transport_fields(recipient->encrypted_key);
    // Drops the previous session's call, so that exactly one is expected below. No keystream is
    // scripted either, which is why the output equals the printed ciphertext.
    core().reset();
    use_session(k);
    Bytes out;
    ASSERT_EQ(decrypt(message, out), 0);
    EXPECT_EQ(out, printed.content) << "what the stand-in left in place";
    const std::vector<testing_support::SslCall> calls = core().calls();
    ASSERT_EQ(calls.size(), 1u);
    const testing_support::SslCall& call = calls[0];
    EXPECT_EQ(call.function, zarn_ssl_decrypt_data);
    EXPECT_EQ(call.handle, static_cast<std::int64_t>(session_key(k)));
    EXPECT_EQ(call.fields[zarn_ssl_iv], printed.iv);
    EXPECT_EQ(call.fields[zarn_ssl_encrypted_key], fields.encrypted_key);
    EXPECT_EQ(call.fields[zarn_ssl_mac], fields.mac);
    EXPECT_EQ(call.fields[zarn_ssl_ukm], fields.ukm);
    EXPECT_EQ(call.fields[zarn_ssl_ephemeral_key], fields.ephemeral_key);
    EXPECT_EQ(call.fields[zarn_ssl_buffer], printed.content);
    EXPECT_EQ(call.number, static_cast<int>(printed.content.size()));
  }
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes certificate_key(const Bytes& certificate) {
  // Certificate, tbsCertificate, its seventh element (subjectPublicKeyInfo, counting the explicit
  // version as the first), then the BIT STRING.
  const DerElement bits = der_at(certificate, {0, 0, 6, 1});
  EXPECT_EQ(bits.tag, 0x03);
  // 67 is the unused-bits octet, the inner header 04 40 and 64 key bytes. The size is tested
  // first, so an empty element is never indexed.
  if (bits.contents.size() != 67 || bits.contents[1] != 0x04 || bits.contents[2] != 0x40) {
    ADD_FAILURE() << "not a GOST R 34.10-2001 key";
    return Bytes();
  }
  return Bytes(bits.contents.begin() + 3, bits.contents.end());
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes read_data_file(const std::string& name) { return read_file(std::string(ZARN_CMS_DATA_DIR) + "/" + name); }

std::vector<Bytes> slices(const Bytes& bytes, std::size_t size) {
  std::vector<Bytes> out;
  // A tail shorter than size is dropped: 10 bytes in slices of 4 give two. size must not be 0, or
  // the loop would not advance.
  for (std::size_t at = 0; at + size <= bytes.size(); at += size)
    out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return out;
}

}  // namespace cms_test
