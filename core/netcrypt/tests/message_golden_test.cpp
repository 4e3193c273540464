// Messages frozen from scripts/netcrypt_model.py, an independent model of
// the format: each decodes here, and the encoder, given the same key
// fields (and UKM), writes the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/gost/hash/gost_hash.h"
#include "core/netcrypt/message_buffers.h"
#include "core/netcrypt/tests/message_inputs.h"
#include "core/netcrypt/tests/test_net_key.h"
#include "core/result_codes.h"
#include "testing/test_vectors.h"

namespace {

using namespace netcrypt_testing;

// A missing file fails the test here but does not stop it: the empty bytes go back to the caller,
// whose comparison then fails as well.
bytes read_file(const std::string& name) {
  std::ifstream in(std::string(ZARN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys are hex words parted by white space. A word shorter than 32 bytes leaves zeros at the end
// of its key, and an empty text gives an empty list.
std::vector<key32> key_list(const std::string& text) {
  std::vector<key32> out;
  std::stringstream in(text);
  std::string hex;
  while (in >> hex) {
    const bytes b = from_hex(hex);
    key32 k{};
    std::copy(b.begin(), b.end(), k.begin());
    out.push_back(k);
  }
  return out;
}

std::string digest(const bytes& data) {
  gost_hash_state state;
  gost_hash_init(&state);
  // Fed in pieces of 1 MiB, so the 32-bit length of one update stays small whatever the message
  // size: 2,500,000 bytes go in as 1,048,576, 1,048,576 and 402,848.
  for (std::size_t at = 0; at < data.size(); at += 1 << 20) {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 1 << 20);
    gost_hash_update(data.data() + at, static_cast<std::int32_t>(n), &state);
  }
  std::uint8_t out[32];
  gost_hash_final(out, &state);
  return to_hex(out, 32);
}

struct Golden {
  const test_vector* record;
  bytes input;
  bool compressed;
  std::int32_t recipient;
};

// The sending and receiving keys of a record; a pairwise receiver starts
// from another UKM, so that it must take the message's.
std::unique_ptr<TestNetKey> sender_key(const test_vector& r, bool compressed) {
  if (!r.has("Pairwise")) return TestNetKey::installed(r.bytes("Sender"), compressed);
  // The first scalar is the sender's own and the second its peer's; receiver_key takes them the
  // other way round, so both ends form one pair.
  const std::vector<key32> scalars = key_list(r.get("Pairwise"));
  return TestNetKey::pairwise(scalars[0], scalars[1], key_list(r.get("Ukm"))[0], compressed);
}

std::unique_ptr<TestNetKey> receiver_key(const test_vector& r) {
  if (!r.has("Pairwise")) return TestNetKey::installed(r.bytes("Receiver"));
  const std::vector<key32> scalars = key_list(r.get("Pairwise"));
  key32 other{};
  other.fill(0x5A);
  return TestNetKey::pairwise(scalars[1], scalars[0], other);
}

TEST(MessageGolden, ModelMessagesDecodeAndEncodeAlike) {
  const std::vector<test_vector> records = read_test_vectors("netcrypt_messages.txt");
  // Without this a missing or shortened vector file would let the loop below pass having tested
  // little or nothing.
  ASSERT_GE(records.size(), 9u);
  for (const test_vector& r : records) {
    SCOPED_TRACE("netcrypt_messages.txt [" + r.section + "]");
    const bytes input = message_input(r.get("Input"));
    const bool compressed = r.get("Compressed") == "1";
    const std::int32_t recipient = std::stoi(r.get("Recipient"));

    // Written here with the model's key fields.
    auto sending = sender_key(r, compressed);
    // Room for the headers and for what each chunk adds, which grows with the input: 40,000 bytes
    // get 41,400. The size goes in as this capacity and comes back as the length written.
    bytes written(input.size() + 1000 + input.size() / 100);
    std::int32_t size = static_cast<std::int32_t>(written.size());
    {
      FixedKeyFields fields(key_list(r.get("KeyFields")));
      ASSERT_EQ(core::netcrypt::encode_buffer(*sending, recipient, input.data(), static_cast<std::int32_t>(input.size()),
                                              written.data(), &size),
                CR_OK);
    }
    written.resize(static_cast<std::size_t>(size));
    bytes message;
    // Small records are compared byte for byte with a file. The large ones carry only a length,
    // the first 128 bytes in hex and a digest: the head shows where a difference starts, the
    // digest covers the rest.
    if (r.has("File")) {
      message = read_file(r.get("File"));
      EXPECT_TRUE(written == message) << "written differs from the model's";
    } else {
      EXPECT_EQ(std::to_string(written.size()), r.get("Length"));
      EXPECT_EQ(to_hex(written.data(), std::min<std::size_t>(128, written.size())), r.get("Head"));
      EXPECT_EQ(digest(written), r.get("Digest"));
      message = written;
    }

    // The model's message (or, for the large ones, ours that equals it)
    // decodes to the input.
    auto receiving = receiver_key(r);
    // Exactly the input's length, so the decoder must manage without any spare room.
    bytes back(input.size());
    std::int32_t back_size = static_cast<std::int32_t>(back.size());
    ASSERT_EQ(core::netcrypt::decode_buffer(*receiving, message.data(), static_cast<std::int32_t>(message.size()),
                                            back.data(), &back_size),
              CR_OK);
    EXPECT_EQ(back_size, static_cast<std::int32_t>(input.size()));
    EXPECT_TRUE(back == input);
    if (r.has("Pairwise")) {
      // The receiver began under the 0x5A filler, so one adoption shows that it took the UKM out
      // of the message.
      EXPECT_EQ(receiving->adoptions(), 1);
    }
  }
}

}  // namespace
