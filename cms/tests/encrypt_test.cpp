// EncryptCms and DecryptCms in the test's own process. With the suite's
// own core both answer 111; with the core build of binding row A the
// stand-ins of the cr_ssl_ functions get exactly what the library was
// given, and the message holds exactly what they returned, read back by the
// tests' own DER reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/tests/encrypt_fixture.h"

namespace {

using cms_test::Bytes;
using cms_test::CmsFixture;
using cms_test::der_at;
using cms_test::der_elements;
using cms_test::der_oid;
using cms_test::DerElement;
using cms_test::EncryptFixture;
using cms_test::EncryptionScript;
using cms_test::pattern;
using testing_support::SslCall;

// Each constant is a whole element, tag and length included, so it compares directly with
// DerElement::whole and can be joined into larger encodings.
const Bytes kEnvelopedDataOid = der_oid({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03});
const Bytes kDataOid = der_oid({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01});
const Bytes kGostR3410Oid = der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x13});
const Bytes kGost28147Oid = der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x15});
const Bytes kCipherSetAOid = der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x01});
const Bytes kHashSetOid = der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01});

// Inner braces such as {0x04, 0x20} make a Bytes of those two octets, not a count and a value, so
// headers can be written in place between fields.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Writes one length octet, so it suits contents of up to 127 bytes. The key transport is longer,
// and check_message writes its header 30 81 A4 by hand.
Bytes sequence(const Bytes& contents) {
  Bytes out(2 + contents.size());
  out[0] = 0x30;
  out[1] = static_cast<uint8_t>(contents.size());
  std::copy(contents.begin(), contents.end(), out.begin() + 2);
  return out;
}

// The public-key parameter set that a letter names.
Bytes set_of_letter(char letter) {
  // A letter outside this table makes at() throw instead of giving a wrong set.
  const std::map<char, Bytes> sets = {
      {'A', der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x01})},
      {'B', der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x02})},
      {'C', der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x03})},
      {'X', der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x24, 0x00})},
      {'Y', der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x24, 0x01})},
  };
  return sets.at(letter);
}

// The keystream repeats when the data is longer: with 37 bytes, data byte 37 meets keystream byte
// 0 again. Applying it twice gives the data back, which is why one keystream serves both
// directions. It must not be empty unless the data is.
Bytes xored(const Bytes& data, const Bytes& keystream) {
  Bytes out = data;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= keystream[i % keystream.size()];
  return out;
}

// Recipient keys: session keys where `sessions` says, other keys elsewhere.
std::vector<Bytes> recipient_keys(int count, const std::map<int, int>& sessions) {
  std::vector<Bytes> keys;
  for (int i = 0; i < count; ++i) {
    // An index missing from the map gets a filler key from seed 500 + i. Fillers differ from one
    // another and from the session keys, so a recipient can be found by its key alone.
    auto session = sessions.find(i);
    keys.push_back(session != sessions.end() ? EncryptFixture::session_public_key(session->second)
                                             : pattern(64, 500 + i));
  }
  return keys;
}

std::string letters_for(int count) {
  std::string letters;
  // Cycles through the five sets: a count of 7 gives ABCXYAB, and a count of 100 ends in Y.
  for (int i = 0; i < count; ++i) letters += "ABCXY"[i % 5];
  return letters;
}

// Every field of a message EncryptCms wrote, against what it was given and
// what the stand-ins returned.
void check_message(const Bytes& message, const std::vector<Bytes>& keys, const std::string& letters,
                   const Bytes& data, const EncryptionScript& script) {
  // Walks the message from the outside in. The sizes and tags that later steps rely on are fatal
  // assertions, so nothing below indexes an element that is absent; plain value mismatches let the
  // check go on and show further differences.
  const std::vector<DerElement> top = der_elements(message);
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0].tag, 0x30);
  EXPECT_EQ(der_at(message, {0, 0}).whole, kEnvelopedDataOid);
  const DerElement explicit_content = der_at(message, {0, 1});
  ASSERT_EQ(explicit_content.tag, 0xA0);
  // The explicit tag wraps the whole EnvelopedData SEQUENCE, so one more level is opened to reach
  // its fields.
  const Bytes envelope = der_at(explicit_content.contents, {0}).contents;
  const std::vector<DerElement> fields = der_elements(envelope);
  ASSERT_EQ(fields.size(), 3u) << "version, recipientInfos, encryptedContentInfo";
  EXPECT_EQ(fields[0].whole, (Bytes{0x02, 0x01, 0x00}));
  ASSERT_EQ(fields[1].tag, 0x31);

  // One recipient info per key, found by its identifier (the set is sorted).
  const std::vector<DerElement> recipients = der_elements(fields[1].contents);
  ASSERT_EQ(recipients.size(), keys.size());
  // Key identifier to key transport. The encoded order of the set need not be the order in which
  // the keys were given, while the script's outputs are numbered by the latter.
  std::map<Bytes, Bytes> by_key;
  for (const DerElement& recipient : recipients) {
    const std::vector<DerElement> parts = der_elements(recipient.contents);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].whole, (Bytes{0x02, 0x01, 0x00}));
    // The tag is implicit, so the contents are the 64 key bytes themselves with no OCTET STRING
    // header around them.
    ASSERT_EQ(parts[1].tag, 0x80) << "subjectKeyIdentifier";
    // These parameters name set B for every recipient, whatever its letter. The letter's own set
    // appears only inside the key transport, with the ephemeral key.
    EXPECT_EQ(parts[2].whole,
              sequence(join({kGostR3410Oid, sequence(join({set_of_letter('B'), kHashSetOid}))})));
    ASSERT_EQ(parts[3].tag, 0x04);
    EXPECT_TRUE(by_key.emplace(parts[1].contents, parts[3].contents).second) << "a key named twice";
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(by_key.count(keys[i]), 1u);
    const Bytes& transport = by_key[keys[i]];
    // The transport is rebuilt from the inside out and compared whole, which fixes the order and
    // the headers as well as the values. This first part holds 34 + 6 bytes and takes 42 with its
    // header.
    const Bytes encrypted = sequence(join({{0x04, 0x20}, script.encrypted_key[i], {0x04, 0x04}, script.mac[i]}));
    const Bytes algorithm = sequence(join({kGostR3410Oid, sequence(join({set_of_letter(letters[i]), kHashSetOid}))}));
    // 0x63 is 99: 30 bytes of algorithm and 69 of BIT STRING. That string's 0x43, 67, counts the
    // unused-bits octet, the inner header 04 40 and the 64 key bytes.
    const Bytes key_info = join({{0xA0, 0x63}, algorithm, {0x03, 0x43, 0x00, 0x04, 0x40}, script.ephemeral_key[i]});
    // 0x78 is 120: 9 bytes of cipher set, 101 of key info with its header, and 10 of UKM.
    const Bytes parameters = join({{0xA0, 0x78}, kCipherSetAOid, key_info, {0x04, 0x08}, script.ukm[i]});
    // 0xA4 is 164, the 42 bytes of the encrypted key part and the 122 of the parameters. Being
    // over 127, it needs the 81 form.
    const Bytes expected = join({{0x30, 0x81, 0xA4}, encrypted, parameters});
    EXPECT_EQ(transport, expected);
  }

  const std::vector<DerElement> content = der_elements(fields[2].contents);
  ASSERT_EQ(content.size(), 3u);
  EXPECT_EQ(content[0].whole, kDataOid);
  EXPECT_EQ(content[1].whole, sequence(join({kGost28147Oid, sequence(join({{0x04, 0x08}, script.iv, kCipherSetAOid}))})));
  EXPECT_EQ(content[2].tag, 0x80);
  // Equal length is part of this check: the ciphertext must be exactly as long as the data, with
  // no padding added.
  EXPECT_EQ(content[2].contents, xored(data, script.keystream)) << "the stand-in's ciphertext, without the spare bytes";
}

TEST_F(CmsFixture, SuitesCoreAnswers111AndWritesNothing) {
  const Bytes key = pattern(64, 1);
  const Bytes data = pattern(100, 2);
  // The 0xA5 fill makes a write to the output visible, and size must come back as it went in. The
  // same pattern serves the other tests that expect untouched buffers.
  Bytes out(4096, 0xA5);
  uint32_t size = static_cast<uint32_t>(out.size());
  EXPECT_EQ(EncryptCms(1, key.data(), "A", data.data(), 100, out.data(), &size), 111);
  EXPECT_EQ(size, out.size());
  EXPECT_EQ(out, Bytes(4096, 0xA5));
  // A message that the row A build itself writes, so the 111 below is not an answer to malformed
  // input.
  Bytes message = cms_test::read_data_file("enveloped/ours_five.der");
  EXPECT_EQ(DecryptCms(message.data(), static_cast<uint32_t>(message.size()), out.data(), &size), 111);
  EXPECT_EQ(size, out.size());
  EXPECT_EQ(out, Bytes(4096, 0xA5));
}

// The content, the context and each recipient's key and set reach the
// stand-ins exactly; the message holds what they returned where it
// belongs; each session among the recipients decrypts it.
TEST_F(EncryptFixture, RecipientsOnEverySetRoundTrip) {
  struct Case {
    int count;
    std::map<int, int> sessions;  // recipient index: session key
  };
  // One recipient, then two that are both sessions, then the largest count accepted, with sessions
  // at the first, a middle and the last place. 101 is refused in BadArgumentsCallNoStandIn.
  const Case cases[] = {{1, {{0, 0}}}, {2, {{0, 1}, {1, 2}}}, {100, {{0, 3}, {57, 4}, {99, 0}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Reset comes before apply, because it drops scripted outputs along with the recorded calls
    // and starts the call numbers from 0 again.
    core().reset();
    const EncryptionScript script(c.count, c.count);
    script.apply(core());
    const std::vector<Bytes> keys = recipient_keys(c.count, c.sessions);
    const std::string letters = letters_for(c.count);
    // The lengths are 1001, 1002 and 1100, none a multiple of 8, so padding to whole 8-byte blocks
    // would show up in the ciphertext's length.
    const Bytes data = pattern(1000 + static_cast<std::size_t>(c.count), 7);
    Bytes message;
    ASSERT_EQ(encrypt(keys, letters, data, message), 0);

    const std::vector<SslCall> content_calls = core().calls_of(zarn_ssl_encrypt_data);
    ASSERT_EQ(content_calls.size(), 1u);
    const SslCall& content_call = content_calls[0];
    EXPECT_NE(content_call.handle, 0);
    EXPECT_NE(content_call.handle, static_cast<int64_t>(core().context())) << "a temporary context, not the session's";
    EXPECT_EQ(content_call.number, static_cast<int>(data.size()));
    EXPECT_EQ(content_call.fields[zarn_ssl_buffer], data);
    const std::vector<SslCall> key_calls = core().calls_of(zarn_ssl_encrypt_key);
    ASSERT_EQ(key_calls.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(i);
      // The key calls must use the very context that enciphered the content, and pass on the
      // content key which that call returned.
      EXPECT_EQ(key_calls[i].handle, content_call.handle);
      EXPECT_EQ(key_calls[i].fields[zarn_ssl_content_key], script.content_key);
      EXPECT_EQ(key_calls[i].fields[zarn_ssl_recipient_key], keys[i]);
      EXPECT_EQ(key_calls[i].number, letters[i]);
    }
    check_message(message, keys, letters, data, script);

    for (const auto& [index, session] : c.sessions) {
      SCOPED_TRACE(index);
      // Rebinding changes only the session; the script stays, so the scripted keystream turns the
      // ciphertext back into the data.
      use_session(session);
      Bytes plain;
      ASSERT_EQ(decrypt(message, plain), 0);
      EXPECT_EQ(plain, data);
      const std::vector<SslCall> decrypts = core().calls_of(zarn_ssl_decrypt_data);
      // Calls pile up over the sessions of one case, so the last one recorded belongs to the
      // decryption just made.
      ASSERT_FALSE(decrypts.empty());
      const SslCall& call = decrypts.back();
      // The script is indexed by the recipient's place, not by the session's number: in the third
      // case session 4 must be handed the outputs of recipient 57.
      const std::size_t i = static_cast<std::size_t>(index);
      EXPECT_EQ(call.handle, static_cast<int64_t>(session_key(session)));
      EXPECT_EQ(call.fields[zarn_ssl_mac], script.mac[i]);
      EXPECT_EQ(call.fields[zarn_ssl_encrypted_key], script.encrypted_key[i]);
      EXPECT_EQ(call.fields[zarn_ssl_ephemeral_key], script.ephemeral_key[i]);
      EXPECT_EQ(call.fields[zarn_ssl_ukm], script.ukm[i]);
      EXPECT_EQ(call.fields[zarn_ssl_iv], script.iv);
      EXPECT_EQ(call.fields[zarn_ssl_buffer], xored(data, script.keystream));
      EXPECT_EQ(call.number, static_cast<int>(data.size()));
    }
  }
}

TEST_F(EncryptFixture, BadArgumentsCallNoStandIn) {
  // Real keys and letters stand behind all 101 recipients, so that case is refused for its count
  // and not for short input.
  const std::vector<Bytes> keys = recipient_keys(101, {});
  Bytes joined;
  for (const Bytes& key : keys) joined.insert(joined.end(), key.begin(), key.end());
  const std::string letters(101, 'A');
  const Bytes data = pattern(50, 3);
  // Far more room than the 41424 bytes that encrypt() would set aside for 101 recipients, so a
  // short buffer cannot be the reason for an answer.
  Bytes out(65536, 0xA5);
  struct Case {
    const char* name;
    int count;
    const uint8_t* keys;
    const char* letters;
    const uint8_t* data;
    uint32_t length;
    bool null_size;
  };
  // Each row spoils one argument and keeps the others usable. AD and XYZ put the bad letter last,
  // so looking at the first letter is not enough; for B with a count of 2, the second character
  // read is the string's terminator.
  const Case cases[] = {
      {"no recipient", 0, joined.data(), letters.c_str(), data.data(), 50, false},
      {"101 recipients", 101, joined.data(), letters.c_str(), data.data(), 50, false},
      {"a negative count", -1, joined.data(), letters.c_str(), data.data(), 50, false},
      {"null keys", 1, nullptr, letters.c_str(), data.data(), 50, false},
      {"null letters", 1, joined.data(), nullptr, data.data(), 50, false},
      {"null data", 1, joined.data(), letters.c_str(), nullptr, 50, false},
      {"empty data", 1, joined.data(), letters.c_str(), data.data(), 0, false},
      {"null length", 1, joined.data(), letters.c_str(), data.data(), 50, true},
      {"letter D", 2, joined.data(), "AD", data.data(), 50, false},
      {"lower-case a", 1, joined.data(), "a", data.data(), 50, false},
      {"letter Z", 3, joined.data(), "XYZ", data.data(), 50, false},
      {"letters shorter than the count", 2, joined.data(), "B", data.data(), 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t size = static_cast<uint32_t>(out.size());
    EXPECT_EQ(EncryptCms(c.count, c.keys, c.letters, c.data, c.length, out.data(), c.null_size ? nullptr : &size), 32);
    EXPECT_EQ(size, out.size());
  }
  // One buffer serves all the rows, so this single comparison covers every one of them. The empty
  // call list shows that the letters are checked before any content is enciphered.
  EXPECT_EQ(out, Bytes(65536, 0xA5));
  EXPECT_TRUE(core().calls().empty());
  uint32_t size = 100;
  EXPECT_EQ(DecryptCms(nullptr, 10, out.data(), &size), 32);
  EXPECT_EQ(DecryptCms(out.data(), 0, out.data(), &size), 32);
  EXPECT_EQ(DecryptCms(out.data(), 10, out.data(), nullptr), 32);
}

TEST_F(EncryptFixture, StandInFailuresEndTheCallWithTheirCodes) {
  const std::vector<Bytes> keys = recipient_keys(3, {});
  const Bytes data = pattern(20, 4);
  Bytes message;
  core().set_answer(zarn_ssl_encrypt_data, -1, 7);
  EXPECT_EQ(encrypt(keys, "ABC", data, message), 7);
  EXPECT_TRUE(core().calls_of(zarn_ssl_encrypt_key).empty());
  // Clears the answer 7 given to the content call; if it stayed, the next encryption would end
  // there and never reach a key call.
  core().reset();
  // Calls are numbered from 0, so this fails the second recipient: call 0 succeeds, call 1 answers
  // 9, and the third is never made.
  core().set_answer(zarn_ssl_encrypt_key, 1, 9);
  EXPECT_EQ(encrypt(keys, "ABC", data, message), 9);
  EXPECT_EQ(core().calls_of(zarn_ssl_encrypt_key).size(), 2u) << "the first failure ends the call";
}

// Null output and a short buffer, both ways: the length, and nothing done
// that the answer does not need.
TEST_F(EncryptFixture, SizeQueries) {
  // The session that SetUp binds, 0, is the second recipient here, so decryption has to look past
  // the first.
  const std::vector<Bytes> keys = recipient_keys(2, {{1, 0}});
  const Bytes data = pattern(300, 5);
  const EncryptionScript script(2, 5);
  script.apply(core());
  Bytes message;
  ASSERT_EQ(encrypt(keys, "AX", data, message), 0);
  Bytes joined = join({keys[0], keys[1]});
  // Each call numbered from the first again, so that it gets the same bytes.
  auto again = [&] {
    // Without the reset, the next encryption's key calls would be numbers 2 and 3, for which a
    // script of two recipients holds no outputs.
    core().reset();
    script.apply(core());
  };
  uint32_t size = 0;
  again();
  EXPECT_EQ(EncryptCms(2, joined.data(), "AX", data.data(), 300, nullptr, &size), 0);
  EXPECT_EQ(size, message.size());
  // One byte short: the answer is 49, size reports the length needed, and the buffer stays as it
  // was.
  Bytes out(message.size() - 1, 0xA5);
  size = static_cast<uint32_t>(out.size());
  again();
  EXPECT_EQ(EncryptCms(2, joined.data(), "AX", data.data(), 300, out.data(), &size), 49);
  EXPECT_EQ(size, message.size());
  EXPECT_EQ(out, Bytes(message.size() - 1, 0xA5));
  // A buffer of exactly the message's length is enough.
  out.assign(message.size(), 0);
  size = static_cast<uint32_t>(out.size());
  again();
  EXPECT_EQ(EncryptCms(2, joined.data(), "AX", data.data(), 300, out.data(), &size), 0);
  EXPECT_EQ(out, message) << "the same stand-in outputs give the same message";

  // Also empties the call list, so the check after the two decryption queries counts only those
  // queries.
  again();
  Bytes copy = message;
  size = 0;
  EXPECT_EQ(DecryptCms(copy.data(), static_cast<uint32_t>(copy.size()), nullptr, &size), 0);
  EXPECT_EQ(size, 300u);
  Bytes plain(299, 0xA5);
  size = 299;
  EXPECT_EQ(DecryptCms(copy.data(), static_cast<uint32_t>(copy.size()), plain.data(), &size), 49);
  EXPECT_EQ(size, 300u);
  EXPECT_EQ(plain, Bytes(299, 0xA5));
  // The plaintext is as long as the ciphertext, 300 bytes here, so both queries can be answered
  // from the message alone, without deciphering anything.
  EXPECT_TRUE(core().calls_of(zarn_ssl_decrypt_data).empty());
  plain.assign(300, 0);
  size = 300;
  EXPECT_EQ(DecryptCms(copy.data(), static_cast<uint32_t>(copy.size()), plain.data(), &size), 0);
  EXPECT_EQ(plain, data);
}

TEST_F(EncryptFixture, FailedDecryptionWritesNothing) {
  const EncryptionScript script(1, 6);
  script.apply(core());
  const Bytes data = pattern(64, 6);
  Bytes message;
  ASSERT_EQ(encrypt(recipient_keys(1, {{0, 0}}), "C", data, message), 0);
  // The stand-in deciphers in place, then fails.
  for (int code : {3, 16, 320}) {
    SCOPED_TRACE(code);
    core().set_answer(zarn_ssl_decrypt_data, -1, code);
    Bytes copy = message;
    Bytes out(100, 0xA5);
    uint32_t size = 100;
    EXPECT_EQ(DecryptCms(copy.data(), static_cast<uint32_t>(copy.size()), out.data(), &size), code);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(out, Bytes(100, 0xA5));
  }
  EXPECT_EQ(core().calls_of(zarn_ssl_decrypt_data).size(), 3u);
}

TEST_F(EncryptFixture, MessagesNotForTheSession) {
  const EncryptionScript script(2, 8);
  script.apply(core());
  Bytes message;
  ASSERT_EQ(encrypt(recipient_keys(2, {}), "AB", pattern(30, 8), message), 0);
  Bytes out;
  EXPECT_EQ(decrypt(message, out), 4) << "every recipient another key";
  // A signed message is a different content type and has its own answer, apart from the 4 for an
  // enveloped message without a matching recipient.
  Bytes signed_data = cms_test::read_file(std::string(CMS_CHAIN_DIR) + "/one_attached.p7s");
  EXPECT_EQ(decrypt(signed_data, out), 331);
  UseUser(core().module(), core().context(), 0);
  EXPECT_EQ(decrypt(message, out), 4) << "no session key";
  // Covers all three attempts: the recipient is looked for before anything is deciphered.
  EXPECT_TRUE(core().calls_of(zarn_ssl_decrypt_data).empty());
}


// The message with its first recipient's key transport and its content
// encryption edited through the ASN.1 library, and encoded again.
template <typename Edit>
Bytes edited(const Bytes& message, Edit edit) {
  // Opens the layers from the outside in (content info, enveloped data, first recipient, key
  // transport), applies the edit, then encodes them from the inside out. The checks are EXPECTs
  // because a fatal assertion cannot be used in a function that returns a value.
  Bytes copy = message;
  CmsContentInfo* ci = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeCmsContentInfo)(copy.data(), static_cast<uint32_t>(copy.size()), &ci), 0);
  Bytes envelope, transport, out;
  EXPECT_EQ(cms::query_bytes([&](uint8_t* o, uint32_t* n) { return CMS_ASN1(GetCmsContentInfoContent)(ci, o, n); },
                             envelope), 0);
  CmsEnvelopedData* env = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeCmsEnvelopedData)(envelope.data(), static_cast<uint32_t>(envelope.size()), &env), 0);
  void* value = nullptr;
  int type = 0;
  EXPECT_EQ(CMS_ASN1(GetCmsEnvelopedDataRecipientInfo)(env, 0, &value, &type), 0);
  // kt belongs to env: a change made through it appears when env is encoded, and it is not freed
  // on its own.
  KeyTrans* kt = static_cast<KeyTrans*>(value);
  EXPECT_EQ(cms::query_bytes([&](uint8_t* o, uint32_t* n) { return CMS_ASN1(GetKeyTransEncryptedKey)(kt, o, n); },
                             transport), 0);
  GostR3410KeyTransport* t = nullptr;
  EXPECT_EQ(CMS_ASN1(DecodeGostR3410KeyTransport)(transport.data(), static_cast<uint32_t>(transport.size()), &t), 0);
  // t is decoded from a copy of the transport bytes, so an edit to it takes effect only through
  // the encoding and setting below. Edits to env are picked up when env is encoded.
  edit(env, t);
  EXPECT_EQ(cms::query_bytes([&](uint8_t* o, uint32_t* n) { return CMS_ASN1(EncodeGostR3410KeyTransport)(t, o, n); },
                             transport), 0);
  // Must come before env is encoded, or the message would carry the old transport.
  EXPECT_EQ(CMS_ASN1(SetKeyTransEncryptedKey)(kt, transport.data(), static_cast<uint32_t>(transport.size())), 0);
  EXPECT_EQ(cms::query_bytes([&](uint8_t* o, uint32_t* n) { return CMS_ASN1(EncodeCmsEnvelopedData)(env, o, n); },
                             envelope), 0);
  EXPECT_EQ(CMS_ASN1(SetCmsContentInfoContent)(ci, envelope.data(), static_cast<uint32_t>(envelope.size())), 0);
  EXPECT_EQ(cms::query_bytes([&](uint8_t* o, uint32_t* n) { return CMS_ASN1(EncodeCmsContentInfo)(ci, o, n); }, out),
            0);
  CMS_ASN1(FreeGostR3410KeyTransport)(t);
  CMS_ASN1(FreeCmsEnvelopedData)(env);
  CMS_ASN1(FreeCmsContentInfo)(ci);
  return out;
}

// A length-prefixed OID from its DER.
Bytes prefixed(const Bytes& der) { return Bytes(der.begin() + 1, der.end()); }

TEST_F(EncryptFixture, FieldsOfAnotherFormAnswer3WithoutDecrypting) {
  const EncryptionScript script(1, 9);
  script.apply(core());
  const Bytes data = pattern(40, 9);
  Bytes message;
  ASSERT_EQ(encrypt(recipient_keys(1, {{0, 0}}), "B", data, message), 0);
  const Bytes iv = script.iv;
  // The returned edit keeps its own copies, because the temporaries passed in the table are gone
  // by the time it runs.
  auto content_parameters = [&](const Bytes& algorithm, const Bytes& parameters) {
    return [algorithm, parameters](CmsEnvelopedData* env, GostR3410KeyTransport*) {
      // The setter takes the identifier without its 06 tag, starting at the length octet.
      const Bytes oid = prefixed(algorithm);
      EXPECT_EQ(CMS_ASN1(SetCmsEnvelopedDataContentEncryptionAlgorithmOidAndParameters)(
                    env, oid.data(), parameters.data(), static_cast<uint32_t>(parameters.size())),
                0);
    };
  };
  // The four setters share one signature, so a single helper serves every field of the transport.
  auto transport_bytes = [](int (*set)(GostR3410KeyTransport*, const uint8_t*, uint32_t), Bytes bytes) {
    return [set, bytes](CmsEnvelopedData*, GostR3410KeyTransport* t) {
      EXPECT_EQ(set(t, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    };
  };
  auto* const set_key = CMS_ASN1(SetGostR3410KeyTransportEncryptedKey);
  auto* const set_mac = CMS_ASN1(SetGostR3410KeyTransportMacKey);
  auto* const set_ukm = CMS_ASN1(SetGostR3410KeyTransportUkm);
  auto* const set_ephemeral = CMS_ASN1(SetGostR3410KeyTransportEphemeralPublicKey);
  const Bytes set_b = der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x02});
  const Bytes set_z = der_oid({0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x05, 0x01, 0x01});
  struct Case {
    const char* name;
    std::function<void(CmsEnvelopedData*, GostR3410KeyTransport*)> edit;
  };
  // Each row changes one thing and keeps the inner lengths consistent, such as 04 41 before 65
  // bytes or 04 07 before 7. The DER still parses, and it is the field's size, header or
  // identifier that has to be refused.
  const Case cases[] = {
      {"encrypted key of 31 bytes", transport_bytes(set_key, pattern(31, 1))},
      {"encrypted key of 33 bytes", transport_bytes(set_key, pattern(33, 1))},
      {"MAC of 3 bytes", transport_bytes(set_mac, pattern(3, 1))},
      {"MAC of 5 bytes", transport_bytes(set_mac, pattern(5, 1))},
      {"UKM of 7 bytes", transport_bytes(set_ukm, pattern(7, 1))},
      {"ephemeral key under 04 41", transport_bytes(set_ephemeral, join({{0x04, 0x41}, pattern(65, 1)}))},
      {"ephemeral key under 03 40", transport_bytes(set_ephemeral, join({{0x03, 0x40}, pattern(64, 1)}))},
      {"ephemeral key of 63 bytes", transport_bytes(set_ephemeral, join({{0x04, 0x3F}, pattern(63, 1)}))},
      {"ephemeral key without its header", transport_bytes(set_ephemeral, pattern(64, 1))},
      {"IV of 7 bytes", content_parameters(kGost28147Oid, sequence(join({{0x04, 0x07}, pattern(7, 1), kCipherSetAOid})))},
      {"IV of 9 bytes", content_parameters(kGost28147Oid, sequence(join({{0x04, 0x09}, pattern(9, 1), kCipherSetAOid})))},
      {"content set B", content_parameters(kGost28147Oid, sequence(join({{0x04, 0x08}, iv, set_b})))},
      {"content set Z", content_parameters(kGost28147Oid, sequence(join({{0x04, 0x08}, iv, set_z})))},
      {"no content set", content_parameters(kGost28147Oid, sequence(join({{0x04, 0x08}, iv})))},
      {"another content algorithm",
       content_parameters(der_oid({0x2A, 0x85, 0x03, 0x02, 0x02, 0x16}), sequence(join({{0x04, 0x08}, iv, kCipherSetAOid})))},
  };
  Bytes out;
  // The control: taking the message apart and rebuilding it must not itself cause a failure, or
  // the 3s below would prove nothing.
  ASSERT_EQ(decrypt(edited(message, [](CmsEnvelopedData*, GostR3410KeyTransport*) {}), out), 0)
      << "the message rebuilt unchanged";
  EXPECT_EQ(out, data);
  // Removes the control's own decryption from the record, so that the final check speaks for the
  // edited messages alone.
  core().reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decrypt(edited(message, c.edit), out), 3);
  }
  EXPECT_TRUE(core().calls_of(zarn_ssl_decrypt_data).empty());
}

// OpenSSL's messages (made by make_gost_enveloped_ski.sh for the committed
// PKI set, with the session keys as the certificates' key identifiers).
TEST_F(EncryptFixture, OpensslMessagesReachTheStandInAsPrinted) {
  const std::string folder = "enveloped/";
  check_openssl_message(cms_test::read_data_file(folder + "to_all.der"),
                        cms_test::text_of(cms_test::read_data_file(folder + "to_all_print.txt")), kSessionKeys);
  // Drops the last call of the check above. Session 4, the last one it used, stays bound for the
  // two decryptions that follow.
  core().reset();
  Bytes out;
  EXPECT_EQ(decrypt(cms_test::read_data_file(folder + "to_all_z.der"), out), 3)
      << "the engine's default content parameters (the TC26 set)";
  EXPECT_EQ(decrypt(cms_test::read_data_file(folder + "pki_keyid.der"), out), 4)
      << "-keyid names a certificate by its own key identifier, not its key";
  // Both messages are refused before the core is called at all, whether for the content parameters
  // or for want of a recipient.
  EXPECT_TRUE(core().calls().empty());
}

// The five users of the committed PKI set.
std::vector<Bytes> frozen_pki_keys() {
  std::vector<Bytes> keys;
  // This order has to match the letters ABCXY that the caller passes, since keys and letters are
  // paired by position.
  for (const char* set : {"A", "B", "C", "XA", "XB"})
    keys.push_back(cms_test::certificate_key(
        cms_test::read_file(std::string(ZARN_FROZEN_PKI_DIR) + "/user_" + set + ".der")));
  return keys;
}

// What EncryptCms writes for them is the message that passed OpenSSL's
// print and the DER checker when it was committed.
TEST_F(EncryptFixture, WrittenMessageIsTheFrozenOne) {
  const EncryptionScript script(5, 42);
  script.apply(core());
  const std::vector<Bytes> keys = frozen_pki_keys();
  const Bytes data = cms_test::read_data_file("enveloped/content.txt");
  Bytes message;
  ASSERT_EQ(encrypt(keys, "ABCXY", data, message), 0);
  // The field check comes first because it tells which field differs. The byte comparison after it
  // adds what that check leaves open, the order of the recipients, which it finds by key.
  check_message(message, keys, "ABCXY", data, script);
  EXPECT_EQ(message, cms_test::read_data_file("enveloped/ours_five.der"));
}

}  // namespace
