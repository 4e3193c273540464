// Round trips, tampered messages, recipients, buffer sizes and pairwise
// keys, on the encoder and decoder with test network keys.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/netcrypt/message_buffers.h"
#include "core/netcrypt/message_decoder.h"
#include "core/netcrypt/message_encoder.h"
#include "core/netcrypt/message_format.h"
#include "core/netcrypt/tests/message_inputs.h"
#include "core/netcrypt/tests/test_net_key.h"
#include "core/result_codes.h"

namespace {

using namespace netcrypt_testing;
using core::netcrypt::decode_buffer;
using core::netcrypt::encode_buffer;

// The spare room is 1% and 200 bytes: 4,000,001 bytes get 4,040,201, well over the 4,000,089 that
// the plain form with a table takes. A failure is recorded but does not stop the calling test.
bytes encode(core::netcrypt::NetKeyAccess& key, std::int32_t recipient, const bytes& data) {
  std::int32_t size = static_cast<std::int32_t>(data.size() + data.size() / 100 + 200);
  bytes out(static_cast<std::size_t>(size));
  EXPECT_EQ(encode_buffer(key, recipient, data.data(), static_cast<std::int32_t>(data.size()), out.data(), &size),
            CR_OK);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

struct Decoded {
  cr_result code;
  bytes data;
};

// A compressed message can open to far more than its own length, so the output gets eight times
// the message and 64 KiB more. On an error the data comes back empty, and only the code tells that
// apart from an empty message.
Decoded decode(core::netcrypt::NetKeyAccess& key, const bytes& message) {
  bytes out(message.size() * 8 + 65536);
  std::int32_t size = static_cast<std::int32_t>(out.size());
  const cr_result code =
      decode_buffer(key, message.data(), static_cast<std::int32_t>(message.size()), out.data(), &size);
  out.resize(code == CR_OK ? static_cast<std::size_t>(size) : 0);
  return {code, out};
}

// A sink that keeps what it is given and never refuses, so an error in a test that uses it comes
// from the encoder or decoder and not from the output.
class Collect final : public core::netcrypt::MessageSink {
 public:
  bool write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  // The member has the same name as the type, hence the qualified name here.
  netcrypt_testing::bytes bytes;
};

// The decoder fed in pieces of the sizes given in turn (cycling).
Decoded decode_in_pieces(core::netcrypt::NetKeyAccess& key, const bytes& message, std::vector<std::size_t> pieces) {
  auto decoder = std::make_unique<core::netcrypt::MessageDecoder>();
  decoder->start(key);
  Collect out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < message.size(); ++i) {
    // The last piece is clamped to what is left. With {7, 1, 16384, 3} the calls carry bytes 0-6,
    // byte 7, the next 16384, then 3, and the cycle starts again at offset 16395. A list must hold
    // some size above 0, or the loop would not advance.
    const std::size_t n = std::min(pieces[i % pieces.size()], message.size() - at);
    const cr_result code = decoder->add(message.data() + at, n, out);
    if (code != CR_OK) return {code, {}};
    at += n;
  }
  // Some damage, such as a cut-off end, can only be known once the input is over, so finish must
  // be called and its code counts. What reached the sink before a failure is thrown away.
  const cr_result code = decoder->finish(out);
  return {code, code == CR_OK ? out.bytes : bytes{}};
}

// Lengths on and around 8, the 16384-byte chunk and the 4,000,000 bytes after which a plain
// message gets a table.
const std::size_t kSizes[] = {1, 7, 8, 9, 16383, 16384, 16385, 4000000, 4000001};

TEST(MessageRoundTrip, PlainSizes) {
  // The arguments are the network, the count of subscribers and the key's own number: here
  // subscribers 1 and 3 of network 5.
  auto sender = TestNetKey::made_up(5, 20, 1);
  auto receiver = TestNetKey::made_up(5, 20, 3);
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    const bytes data = random_bytes(static_cast<std::uint32_t>(size), size);
    const bytes message = encode(*sender, 3, data);
    // No table up to 4,000,000 bytes; one entry past them.
    const bool table = size > 4000000;
    // The header is 48 bytes; a table adds a 4-byte count and 36 bytes for its entry. One byte of
    // data makes 49, and 4,000,001 make 4,000,089.
    ASSERT_EQ(message.size(), (table ? 48 + 4 + 36 : 48) + size);
    EXPECT_EQ(message[0], table ? 0xAC : 0xAA);
    EXPECT_EQ(message[1], 0x54);
    if (table) {
      // The low byte of the count, which follows the header directly.
      EXPECT_EQ(message[48], 1);
    }
    const Decoded back = decode(*receiver, message);
    ASSERT_EQ(back.code, CR_OK);
    EXPECT_TRUE(back.data == data);
  }
}

TEST(MessageRoundTrip, CompressedSizes) {
  auto sender = TestNetKey::made_up(5, 20, 1, true);
  auto receiver = TestNetKey::made_up(5, 20, 3);
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    // The size serves as seed and as count, so each length has a text of its own.
    const bytes data = message_input("text " + std::to_string(size) + " " + std::to_string(size));
    const bytes message = encode(*sender, 3, data);
    // The kind stays 0xAB even for 4,000,001 bytes of text, where the plain form above changes to
    // 0xAC.
    EXPECT_EQ(message[0], 0xAB);
    EXPECT_EQ(message[1], 0x4F);
    const Decoded back = decode(*receiver, message);
    ASSERT_EQ(back.code, CR_OK);
    EXPECT_TRUE(back.data == data);
  }
}

TEST(MessageRoundTrip, AnySplitOfTheDecodersInput) {
  auto sender = TestNetKey::made_up(5, 20, 1);
  auto compressing = TestNetKey::made_up(5, 20, 1, true);
  auto receiver = TestNetKey::made_up(5, 20, 4);
  // 40,234 bytes, so the data runs over two chunk limits, at 16384 and 32768. The random stretch
  // from 30000 to 39000 puts data that hardly compresses between two texts.
  bytes data = message_input("text 3 30000 + random 4 9000 0 256 + text 5 1234");
  const bytes messages[] = {encode(*sender, 4, data), encode(*compressing, 4, data)};
  // Single bytes try each boundary; 47 stops one byte short of the header and the 2 after it
  // straddle its end; 16385 is one more than a chunk; 100000 hands over the whole message at once.
  const std::vector<std::vector<std::size_t>> splits = {{1}, {90}, {7, 1, 16384, 3}, {47, 2, 16385}, {100000}};
  for (const bytes& message : messages) {
    for (const auto& split : splits) {
      SCOPED_TRACE("first piece " + std::to_string(split[0]));
      const Decoded back = decode_in_pieces(*receiver, message, split);
      ASSERT_EQ(back.code, CR_OK);
      EXPECT_TRUE(back.data == data);
    }
  }
}

TEST(MessageRoundTrip, LongFormByNumbersAndBroadcast) {
  // Subscriber 12000 of network 7: the long form by the recipient's number.
  auto central = TestNetKey::made_up(7, 12000, 1);
  auto far = TestNetKey::made_up(7, 12000, 12000);
  const bytes data = message_input("text 9 500");
  const bytes message = encode(*central, 12000, data);
  EXPECT_EQ(message[1], 0x74);
  // The long header is 60 bytes, 12 more than the short one.
  EXPECT_EQ(message.size(), 60 + data.size());
  EXPECT_TRUE(decode(*far, message).data == data);
  // And back: the sender's number is the long one.
  const bytes reply = encode(*far, 1, data);
  EXPECT_EQ(reply[1], 0x74);
  EXPECT_TRUE(decode(*central, reply).data == data);
  // A broadcast reaches every subscriber through the network entry.
  const bytes broadcast = encode(*central, 0, data);
  EXPECT_TRUE(decode(*far, broadcast).data == data);
  auto other = TestNetKey::made_up(7, 12000, 77);
  EXPECT_TRUE(decode(*other, broadcast).data == data);
}

TEST(MessageRecipients, WhoMayEncipherToWhom) {
  struct Case {
    std::int32_t own;
    std::int32_t recipient;
    cr_result code;
  };
  // The central subscriber 1 may write to 0 through 20, the count of this network, and 21 is the
  // first number refused. Subscriber 5 reaches 1 but neither 2 nor 0. The negative numbers must be
  // refused before they could serve as an index.
  const Case cases[] = {
      {5, 1, CR_OK},  {5, 2, CR_ERR_USER_NUMBER}, {5, 0, CR_ERR_USER_NUMBER}, {1, 0, CR_OK},
      {1, 20, CR_OK}, {1, 21, CR_ERR_USER_NUMBER}, {1, -1, CR_ERR_USER_NUMBER}, {5, -1, CR_ERR_USER_NUMBER},
      {1, INT_MIN, CR_ERR_USER_NUMBER},
  };
  const bytes data(10, 0x42);
  for (const Case& c : cases) {
    SCOPED_TRACE("own " + std::to_string(c.own) + " to " + std::to_string(c.recipient));
    auto key = TestNetKey::made_up(5, 20, c.own);
    // The message takes 58 bytes, so 100 are enough and a refusal can only come from the number.
    bytes out(100);
    std::int32_t size = 100;
    EXPECT_EQ(encode_buffer(*key, c.recipient, data.data(), 10, out.data(), &size), c.code);
  }
  // A key without a network or own number, and an entry that does not check.
  auto key = TestNetKey::made_up(5, 20, 1);
  // Only the entry of recipient 3 is damaged, and the message to 2 still succeeds: an entry is
  // checked when it is needed, not the whole key beforehand.
  key->spoil_entry(3);
  bytes out(100);
  std::int32_t size = 100;
  EXPECT_EQ(encode_buffer(*key, 3, data.data(), 10, out.data(), &size), CR_ERR_NETKEY);
  // The size is both input and output, so it is set again before the next call.
  size = 100;
  EXPECT_EQ(encode_buffer(*key, 2, data.data(), 10, out.data(), &size), CR_OK);
  // Recipient 2 worked a moment ago, so this refusal comes from the missing network number alone.
  key->set_network(0);
  size = 100;
  EXPECT_EQ(encode_buffer(*key, 2, data.data(), 10, out.data(), &size), CR_ERR_NETKEY);
}

// Low byte first, as the header's numbers are stored: 16385 is 0x4001 and goes in as 0x01, 0x40.
// The tests below use it for the network at 2, the sender at 4, the recipient at 6 and a chunk
// length at 48.
void put_u16(bytes& m, std::size_t at, int v) {
  m[at] = static_cast<std::uint8_t>(v);
  m[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(MessageTamper, EveryDamageIsRefusedWithItsCode) {
  // Subscriber 5 to the central subscriber, plain over three chunks; and a
  // compressed one.
  auto sender = TestNetKey::made_up(5, 20, 5);
  auto compressing = TestNetKey::made_up(5, 20, 5, true);
  auto central = TestNetKey::made_up(5, 20, 1);
  // 40,001 bytes make chunks of 16384, 16384 and 7233, and a message of 40,049 bytes.
  const bytes data = message_input("random 21 40001 0 256");
  const bytes plain = encode(*sender, 1, data);
  const bytes compressed = encode(*compressing, 1, message_input("text 22 20000"));
  // Both messages must open undamaged first, or the refusals below would prove nothing about the
  // damage.
  ASSERT_EQ(decode(*central, plain).code, CR_OK);
  ASSERT_EQ(decode(*central, compressed).code, CR_OK);

  using Edit = std::function<void(bytes&)>;
  struct Case {
    const char* name;
    bool compressed;
    Edit edit;
    cr_result code;
  };
  // Turns the plain message into the kind with a table: the count goes in after the 48-byte
  // header, and keep_after bytes are left behind it. The resize cuts or fills up with zeros. For
  // 2001 entries, 72,036 bytes, 100,000 are kept, so the count itself is refused and not a lack of
  // data; for 2000, 72,000 bytes, only 30,000 are kept and the table is short. With one entry, 35
  // bytes are one too few.
  const auto insert_table = [](bytes& m, std::uint32_t count, std::size_t keep_after) {
    m[0] = 0xAC;
    const std::uint8_t field[4] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), 0, 0};
    m.insert(m.begin() + 48, field, field + 4);
    m.resize(52 + keep_after);
  };
  const Case cases[] = {
      {"a body byte", false, [](bytes& m) { m[48 + 20000] ^= 0x10; }, CR_ERR_DECRYPT},
      {"the last body byte", false, [](bytes& m) { m.back() ^= 1; }, CR_ERR_DECRYPT},
      {"one byte cut off", false, [](bytes& m) { m.pop_back(); }, CR_ERR_DECRYPT},
      {"the imitation value", false, [](bytes& m) { m[9] ^= 1; }, CR_ERR_DECRYPT},
      {"header byte 44", false, [](bytes& m) { m[44] ^= 1; }, CR_ERR_FILE_KEY},
      {"the key field", false, [](bytes& m) { m[12] ^= 1; }, CR_ERR_FILE_KEY},
      {"the synchro", false, [](bytes& m) { m[30] ^= 1; }, CR_ERR_FILE_KEY},
      {"'t' with other long numbers", false, [](bytes& m) { m[1] = 0x74; }, CR_ERR_NOT_ENCRYPTED},
      {"'O' on a plain kind", false, [](bytes& m) { m[1] = 0x4F; }, CR_ERR_NOT_ENCRYPTED},
      {"kind 0xA9", false, [](bytes& m) { m[0] = 0xA9; }, CR_ERR_NOT_ENCRYPTED},
      {"kind 0xB2", false, [](bytes& m) { m[0] = 0xB2; }, CR_ERR_NOT_ENCRYPTED},
      {"table count 2001", false, [&](bytes& m) { insert_table(m, 2001, 100000); }, CR_ERR_NOT_ENCRYPTED},
      {"table count 2000, cut short", false, [&](bytes& m) { insert_table(m, 2000, 30000); }, CR_ERR_BUFFER},
      {"too short for its table", false, [&](bytes& m) { insert_table(m, 1, 35); }, CR_ERR_BUFFER},
      {"a table entry never used", false, [&](bytes& m) { insert_table(m, 0, m.size()); m[50] = 1; },
       CR_ERR_NOT_ENCRYPTED},
      {"a UKM on a key that is not pairwise", false, [](bytes& m) { m[0] = 0xAE; }, CR_ERR_NETKEY},
      {"sender 0", false, [](bytes& m) { put_u16(m, 4, 0); }, CR_ERR_NETKEY},
      {"sender above the count", false, [](bytes& m) { put_u16(m, 4, 21); }, CR_ERR_NETKEY},
      {"another sender within the count", false, [](bytes& m) { put_u16(m, 4, 6); }, CR_ERR_FILE_KEY},
      {"another network", false, [](bytes& m) { put_u16(m, 2, 6); }, CR_ERR_USER_NUMBER},
      {"another recipient", false, [](bytes& m) { put_u16(m, 6, 2); }, CR_ERR_USER_NUMBER},
      {"47 bytes", false, [](bytes& m) { m.resize(47); }, CR_ERR_LENGTH},
      {"a long header cut short", false, [](bytes& m) { m[1] = 0x74; m.resize(59); }, CR_ERR_LENGTH},
      {"compressed chunk length 1", true, [](bytes& m) { put_u16(m, 48, 1); }, CR_ERR_DECRYPT},
      {"compressed chunk length 16385", true, [](bytes& m) { put_u16(m, 48, 16385); }, CR_ERR_DECRYPT},
      {"compressed chunk's check sum", true,
       [](bytes& m) {
         // The first chunk's length stands at 48, low byte first, and its data starts at 50, so 50
         // + n - 1 is its last byte.
         const std::size_t n = static_cast<std::size_t>(m[48] | m[49] << 8);
         m[50 + n - 1] ^= 0x01;
       },
       CR_ERR_DECRYPT},
      {"compressed chunk cut", true, [](bytes& m) { m.resize(m.size() - 3); }, CR_ERR_DECRYPT},
      {"compressed, a stray length byte", true, [](bytes& m) { m.push_back(2); }, CR_ERR_DECRYPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that one damage never adds to another.
    bytes message = c.compressed ? compressed : plain;
    c.edit(message);
    EXPECT_EQ(decode(*central, message).code, c.code);
    // The same in pieces of 90 bytes, as files are fed.
    EXPECT_EQ(decode_in_pieces(*central, message, {90}).code, c.code);
  }
  // Another network's key, and a subscriber the message is not for.
  auto elsewhere = TestNetKey::made_up(6, 20, 1);
  EXPECT_EQ(decode(*elsewhere, plain).code, CR_ERR_USER_NUMBER);
  auto bystander = TestNetKey::made_up(5, 20, 7);
  // The message is not for 7 either, yet the answer is about the sender: the sender's number is
  // checked before the recipient's.
  EXPECT_EQ(decode(*bystander, plain).code, CR_ERR_NETKEY);  // sender 5 beyond its count of 1
  const bytes to_seven = encode(*central, 7, data);
  auto eighth = TestNetKey::made_up(5, 20, 8);
  EXPECT_EQ(decode(*eighth, to_seven).code, CR_ERR_USER_NUMBER);
  // The key that failed above opens a message from subscriber 1 that is addressed to it, so the
  // key itself was in order.
  EXPECT_EQ(decode(*bystander, to_seven).code, CR_OK);
}

TEST(MessageBuffers, SizesAndTheirAnswers) {
  auto sender = TestNetKey::made_up(5, 20, 1);
  auto compressing = TestNetKey::made_up(5, 20, 1, true);
  auto receiver = TestNetKey::made_up(5, 20, 2);
  // Random data does not shrink, so the compressing sender has to store its chunks, which makes
  // the message longer than the data.
  const bytes data = random_bytes(7, 40000);
  bytes out(50000, 0xEE);

  // Empty and negative lengths.
  std::int32_t size = 100;
  EXPECT_EQ(encode_buffer(*sender, 2, data.data(), 0, out.data(), &size), CR_OK);
  // Empty data gives an empty message, without even a header.
  EXPECT_EQ(size, 0);
  size = 100;
  EXPECT_EQ(encode_buffer(*sender, 2, data.data(), -1, out.data(), &size), CR_ERR_PARAM);
  // With the 60 bytes of the longest header added, this length would be INT_MAX + 1. It must be
  // refused before the data is read, as the buffer holds only 40,000 bytes.
  size = INT_MAX;
  EXPECT_EQ(encode_buffer(*sender, 2, data.data(), INT_MAX - 59, out.data(), &size), CR_ERR_PARAM);

  // The size asked first, then (stored chunks make it longer) the exact one.
  size = 40059;
  EXPECT_EQ(encode_buffer(*compressing, 2, data.data(), 40000, out.data(), &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 40060);
  EXPECT_EQ(encode_buffer(*compressing, 2, data.data(), 40000, out.data(), &size), CR_ERR_BUFFER);
  const std::int32_t exact = size;
  // Comes to 40,078. The data is stored as four chunks of 8704 bytes and one of 5184, each with 6
  // bytes around it: 48 + 5 * 6 + 40000.
  EXPECT_EQ(exact, 48 + 5 * (2 + 2 + 8704 + 2) - 4 * 8704 + 40000 - 8704 + 0);
  EXPECT_EQ(encode_buffer(*compressing, 2, data.data(), 40000, out.data(), &size), CR_OK);
  EXPECT_EQ(size, exact);
  size = 40060;
  // With a null output even a sufficient size is only a question, and the answer is the estimate
  // of 40060, not the 40,048 bytes a plain message takes.
  EXPECT_EQ(encode_buffer(*sender, 2, data.data(), 40000, nullptr, &size), CR_ERR_BUFFER);
  EXPECT_EQ(size, 40060);

  // Decoding: 0 gives 0; a short output gets 49 and the exact length, and
  // is cleared; a failed message clears it too.
  const bytes message = encode(*sender, 2, bytes(data.begin(), data.begin() + 20));
  size = 5;
  EXPECT_EQ(decode_buffer(*receiver, message.data(), 0, out.data(), &size), CR_OK);
  EXPECT_EQ(size, 0);
  size = 5;
  EXPECT_EQ(decode_buffer(*receiver, message.data(), -3, out.data(), &size), CR_ERR_PARAM);
  // Filled with 0xEE so that the zeros expected below can only have been written by the decoder.
  bytes small(10, 0xEE);
  size = 10;
  EXPECT_EQ(decode_buffer(*receiver, message.data(), static_cast<std::int32_t>(message.size()), small.data(), &size),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, 20);
  EXPECT_EQ(small, bytes(10, 0));
  size = 20;
  EXPECT_EQ(decode_buffer(*receiver, message.data(), static_cast<std::int32_t>(message.size()), nullptr, &size),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, 20);
  bytes damaged = message;
  damaged.back() ^= 1;
  bytes full(30, 0xEE);
  size = 30;
  EXPECT_EQ(decode_buffer(*receiver, damaged.data(), static_cast<std::int32_t>(damaged.size()), full.data(), &size),
            CR_ERR_DECRYPT);
  // The whole 30 bytes are cleared, not just the 20 that the message would have filled.
  EXPECT_EQ(full, bytes(30, 0));
  // A damaged message never answers 49, however small the output.
  size = 1;
  EXPECT_EQ(decode_buffer(*receiver, damaged.data(), static_cast<std::int32_t>(damaged.size()), small.data(), &size),
            CR_ERR_DECRYPT);
}

TEST(MessagePairwise, BothWaysAndANewUkmAfter125000Messages) {
  key32 a{}, b{}, u1{}, u2{};
  for (int i = 0; i < 32; ++i) {
    a[i] = static_cast<std::uint8_t>(i + 1);
    b[i] = static_cast<std::uint8_t>(100 - i);
    u1[i] = static_cast<std::uint8_t>(7 * i + 3);
    u2[i] = static_cast<std::uint8_t>(11 * i + 5);
  }
  // Each side is made from its own scalar, the peer's and the same starting UKM. Alice writes
  // plain messages and Bob compressed ones, which gives both pairwise kinds, 0xAE and 0xAF.
  auto alice = TestNetKey::pairwise(a, b, u1);
  auto bob = TestNetKey::pairwise(b, a, u1, true);
  const bytes data = message_input("text 31 20000");

  const bytes to_bob = encode(*alice, 1, data);
  EXPECT_EQ(to_bob[0], 0xAE);
  EXPECT_TRUE(decode(*bob, to_bob).data == data);
  const bytes to_alice = encode(*bob, 1, data);
  EXPECT_EQ(to_alice[0], 0xAF);
  EXPECT_TRUE(decode(*alice, to_alice).data == data);
  // Both hold u1 already, so neither had anything to take over.
  EXPECT_EQ(alice->adoptions() + bob->adoptions(), 0);
  // Alice has encoded once and decoded once: only the encoding counts as a use.
  EXPECT_EQ(alice->uses(), 1);
  // A plain message's exact size comes back without counting a use.
  std::int32_t size = static_cast<std::int32_t>(data.size()) + 60;
  bytes room(static_cast<std::size_t>(size));
  EXPECT_EQ(encode_buffer(*alice, 1, data.data(), static_cast<std::int32_t>(data.size()), room.data(), &size),
            CR_ERR_BUFFER);
  EXPECT_EQ(size, static_cast<std::int32_t>(data.size()) + 48 + 32);
  EXPECT_EQ(alice->uses(), 1);

  // The 125,001st message goes out under a new UKM, which Bob takes and
  // answers under.
  alice->set_uses(124999);
  alice->set_next_ukm(u2);
  const bytes last_old = encode(*alice, 1, data);
  // The UKM is the 32 bytes right before the body. A plain body is as long as the data, so it can
  // be found from the end; below it is found at 48, behind the header.
  EXPECT_TRUE(bytes(last_old.end() - static_cast<long long>(data.size()) - 32, last_old.end() - static_cast<long long>(data.size())) ==
              bytes(u1.begin(), u1.end()));
  const bytes first_new = encode(*alice, 1, data);
  EXPECT_EQ(alice->uses(), 1);
  EXPECT_TRUE(bytes(first_new.begin() + 48, first_new.begin() + 80) == bytes(u2.begin(), u2.end()));
  EXPECT_TRUE(decode(*bob, last_old).data == data);
  // The last message under u1 brings Bob nothing new; only the first one under u2 makes him
  // change.
  EXPECT_EQ(bob->adoptions(), 0);
  EXPECT_TRUE(decode(*bob, first_new).data == data);
  EXPECT_EQ(bob->adoptions(), 1);
  const bytes answer = encode(*bob, 1, data);
  EXPECT_TRUE(decode(*alice, answer).data == data);
  // Bob answered under u2, which Alice drew herself, so she has nothing to adopt.
  EXPECT_EQ(alice->adoptions(), 0);
  // Under the old UKM the message key no longer checks... unless taken back.
  EXPECT_TRUE(decode(*bob, last_old).data == data);
  EXPECT_EQ(bob->adoptions(), 2);
}

TEST(MessageRekeying, TwoThousandKeyChangesAtMost) {
  auto sender = TestNetKey::made_up(5, 20, 1);
  auto encoder = std::make_unique<core::netcrypt::MessageEncoder>();
  ASSERT_EQ(encoder->start(*sender, 2), CR_OK);
  // Every chunk under a key of its own.
  encoder->set_rekey_after(1);
  // A whole chunk, so each add below carries one chunk's worth of data, 32,768,000 bytes in the
  // 2000 calls.
  const bytes chunk = random_bytes(3, 16384);
  Collect body;
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(encoder->add(chunk.data(), chunk.size(), body), CR_OK);
  EXPECT_EQ(encoder->add(chunk.data(), chunk.size(), body), CR_ERR_CIPHER);
  // The failure stays with the encoder: finish repeats it and does not close a message that lacks
  // a chunk.
  EXPECT_EQ(encoder->finish(body), CR_ERR_CIPHER);
}

}  // namespace
