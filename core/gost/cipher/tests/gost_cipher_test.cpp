/*
 * Tests the cipher engine from its key modes up to its self-test. The fixture keys a context with
 * the built-in records, and its process helper sends each data mode through both the buffered and
 * the direct entry, which must agree. Key modes, CFB and imitation values are compared with stored
 * answers from vector files, and round trips, length limits and overlaps are tried with seeded
 * random data. The later tests build or alter key and S-box records to reach the loader's results,
 * then alter the self-test's values one by one.
 */
#include "core/gost/cipher/gost_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/gost/cipher/gost_cipher_builtin.h"
#include "testing/test_vectors.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bytes builtin_key_record() {
  return bytes(gost_cipher_builtin_key_record,
               gost_cipher_builtin_key_record + GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE);
}

bytes builtin_sbox_record() {
  return bytes(gost_cipher_builtin_sbox_record,
               gost_cipher_builtin_sbox_record + GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE);
}

int load(gost_cipher_ctx& ctx, const bytes& key_record, const bytes& sbox_record,
         const char* password) {
  return gost_cipher_load_key(&ctx, key_record.data(), key_record.size(), sbox_record.data(),
                              sbox_record.size(), password);
}

// Reads a key slot back as bytes, the low byte of each word first. Byte 5, for example, is bits
// 8..15 of word 1.
bytes slot(const gost_cipher_ctx& ctx, int s) {
  bytes out(32);
  for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(ctx.key[s][i / 4] >> (8 * (i % 4)));
  return out;
}

// Takes the buffer by value because gost_cipher_op wants writable memory, so the caller's vector
// stays as it was. A failed assertion leaves this helper only, not the calling test.
void op(gost_cipher_ctx& ctx, int mode, bytes buffer) {
  ASSERT_EQ(buffer.size(), 32u);
  ASSERT_EQ(gost_cipher_op(&ctx, mode, buffer.data()), GOST_CIPHER_OK);
}

// Fills a 32-byte slot with four copies of one 8-byte block, so a single published vector covers a
// whole slot.
bytes repeat4(const bytes& block) {
  bytes out;
  for (int i = 0; i < 4; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

bytes random_bytes(std::size_t n, std::mt19937& rng) {
  bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

bytes concat(const bytes& a, const bytes& b) {
  bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

bool all_zero(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return std::all_of(b, b + n, [](std::uint8_t x) { return x == 0; });
}

// A context keyed with the built-in records: the S-box id-tc26-gost-28147-param-Z.
class GostCipher : public ::testing::Test {
 protected:
  // After this slot 2 holds the built-in key and slot 1 is zero, left so by the check at the end
  // of loading. Tests that use slot 0 load it themselves.
  void SetUp() override {
    ctx_ = std::make_unique<gost_cipher_ctx>();
    ASSERT_EQ(load(*ctx_, builtin_key_record(), builtin_sbox_record(), ""), GOST_CIPHER_OK);
  }
  gost_cipher_ctx& ctx() { return *ctx_; }

  // Runs a data mode both ways (through the buffers and direct); both must
  // agree on result and bytes.
  int process(int mode, const bytes& in, bytes& out, std::int32_t length) {
    // Starts as a copy of out, so bytes that neither call writes compare equal and a stray write
    // by one of them shows.
    bytes direct = out;
    const int r = gost_cipher_process(ctx_.get(), mode, in.data(), out.data(), length);
    const int d = gost_cipher_process_direct(ctx_.get(), mode, in.data(), direct.data(), length);
    EXPECT_EQ(r, d) << "mode " << mode << ", length " << length;
    EXPECT_EQ(out, direct) << "mode " << mode << ", length " << length;
    return r;
  }

  std::unique_ptr<gost_cipher_ctx> ctx_;
};

// Every ECB mode against the published block vectors: the wrapping modes
// encipher a slot holding the plain block four times, the unwrapping modes
// decipher four cipher blocks into a slot.
TEST_F(GostCipher, EcbModesMatchPublishedVectors) {
  // key_slot and data_slot are slot numbers; they index load_mode below and are passed to slot().
  struct ecb_mode {
    int wrap, unwrap, key_slot, data_slot;
  };
  const ecb_mode modes[] = {
      {GOST_CIPHER_WRAP_0_WITH_1, GOST_CIPHER_UNWRAP_0_WITH_1, 1, 0},
      {GOST_CIPHER_WRAP_1_WITH_2, GOST_CIPHER_UNWRAP_1_WITH_2, 2, 1},
      {GOST_CIPHER_WRAP_0_WITH_2, GOST_CIPHER_UNWRAP_0_WITH_2, 2, 0},
  };
  const int load_mode[] = {GOST_CIPHER_LOAD_0, GOST_CIPHER_LOAD_1, GOST_CIPHER_LOAD_2};
  for (const test_vector& v : read_test_vectors("gost_cipher.txt")) {
    SCOPED_TRACE("gost_cipher.txt line " + std::to_string(v.line));
    const bytes key = v.bytes("Key");
    const bytes plain4 = repeat4(v.bytes("Plain"));
    const bytes cipher4 = repeat4(v.bytes("Cipher"));
    for (const ecb_mode& m : modes) {
      SCOPED_TRACE("mode " + std::to_string(m.wrap));
      op(ctx(), load_mode[m.key_slot], key);
      op(ctx(), load_mode[m.data_slot], plain4);
      // Filler that must be fully replaced by the cipher blocks.
      bytes buffer(32, 0xEE);
      ASSERT_EQ(gost_cipher_op(&ctx(), m.wrap, buffer.data()), GOST_CIPHER_OK);
      EXPECT_EQ(buffer, cipher4);
      EXPECT_EQ(slot(ctx(), m.key_slot), key);  // wrapping changes no slot

      // Clears the data slot, so that the plain text found there after unwrapping cannot be left
      // over from the load above.
      op(ctx(), load_mode[m.data_slot], bytes(32, 0));
      buffer = cipher4;
      ASSERT_EQ(gost_cipher_op(&ctx(), m.unwrap, buffer.data()), GOST_CIPHER_OK);
      EXPECT_EQ(slot(ctx(), m.data_slot), plain4);
      EXPECT_EQ(buffer, cipher4);  // unwrapping writes nothing out
    }
  }
}

// Random keys and data: what a wrapping mode writes, its unwrapping mode
// puts back into the slot, block by block in order.
TEST_F(GostCipher, EcbRoundTrip) {
  std::mt19937 rng(5);
  for (int i = 0; i < 20; ++i) {
    const bytes key = random_bytes(32, rng);
    const bytes data = random_bytes(32, rng);
    op(ctx(), GOST_CIPHER_LOAD_1, key);
    op(ctx(), GOST_CIPHER_LOAD_0, data);
    bytes buffer(32);
    ASSERT_EQ(gost_cipher_op(&ctx(), GOST_CIPHER_WRAP_0_WITH_1, buffer.data()), GOST_CIPHER_OK);
    // Guards against a wrapping mode that merely copies the slot, which the round trip alone would
    // not notice.
    EXPECT_NE(buffer, data);
    // Without this the slot would still hold the data and the final comparison would prove
    // nothing.
    op(ctx(), GOST_CIPHER_LOAD_0, bytes(32, 0));
    ASSERT_EQ(gost_cipher_op(&ctx(), GOST_CIPHER_UNWRAP_0_WITH_1, buffer.data()), GOST_CIPHER_OK);
    EXPECT_EQ(slot(ctx(), 0), data);
  }
}

// CFB and imitation values against OpenSSL's GOST engine (stored answers).
TEST_F(GostCipher, DataModesMatchOpenSsl) {
  for (const test_vector& v : read_test_vectors("gost_cipher_openssl.txt")) {
    SCOPED_TRACE("gost_cipher_openssl.txt line " + std::to_string(v.line));
    op(ctx(), GOST_CIPHER_LOAD_0, v.bytes("Key"));
    if (v.section == "cfb") {
      const bytes synchro = v.bytes("Synchro");
      const bytes plain = v.bytes("Plain");
      const bytes cipher = v.bytes("Cipher");
      // Both CFB modes read the synchro from the first 8 bytes of their input, and encipherment
      // repeats it in its output.
      const bytes framed_plain = concat(synchro, plain);
      const bytes framed_cipher = concat(synchro, cipher);
      bytes out(framed_plain.size());
      ASSERT_EQ(process(GOST_CIPHER_CFB_ENCRYPT, framed_plain, out,
                        static_cast<std::int32_t>(framed_plain.size())),
                GOST_CIPHER_OK);
      EXPECT_EQ(out, framed_cipher);
      // Sized to the plain text alone, since decipherment writes no synchro. The length passed is
      // also that of the plain text, 8 less than the input holds.
      out.assign(plain.size(), 0);
      ASSERT_EQ(process(GOST_CIPHER_CFB_DECRYPT, framed_cipher, out,
                        static_cast<std::int32_t>(plain.size())),
                GOST_CIPHER_OK);
      EXPECT_EQ(out, plain);
    } else if (v.section == "imito") {
      const bytes data = v.bytes("Data");
      // The data modes give out four bytes of the imitation register, so the buffer has just that
      // size.
      bytes value(4);
      ASSERT_EQ(process(GOST_CIPHER_IMITO, data, value, static_cast<std::int32_t>(data.size())),
                GOST_CIPHER_OK);
      EXPECT_EQ(value, v.bytes("Mac"));
    } else {
      ADD_FAILURE() << "unknown section " << v.section;
    }
  }
}

// The check-value modes are the imitation value of one slot's 32 bytes under
// another; OpenSSL's answers for 32-byte messages referee all four.
TEST_F(GostCipher, CheckValueModesMatchOpenSsl) {
  int checked = 0;
  for (const test_vector& v : read_test_vectors("gost_cipher_openssl.txt")) {
    // A slot holds exactly 32 bytes, so other message lengths cannot be set up as a slot's
    // content.
    if (v.section != "imito" || v.bytes("Data").size() != 32) continue;
    SCOPED_TRACE("gost_cipher_openssl.txt line " + std::to_string(v.line));
    const bytes key = v.bytes("Key");
    const bytes data = v.bytes("Data");
    const bytes mac = v.bytes("Mac");
    struct check_mode {
      int mode, data_load, key_load;
    };
    // Each row puts the message into one slot and the key into another; the mode must then give
    // the same value as the imitation mode over that message.
    for (const check_mode& m :
         {check_mode{GOST_CIPHER_CHECK_0_WITH_1, GOST_CIPHER_LOAD_0, GOST_CIPHER_LOAD_1},
          check_mode{GOST_CIPHER_CHECK_1_WITH_2, GOST_CIPHER_LOAD_1, GOST_CIPHER_LOAD_2},
          check_mode{GOST_CIPHER_CHECK_0_WITH_2, GOST_CIPHER_LOAD_0, GOST_CIPHER_LOAD_2}}) {
      op(ctx(), m.data_load, data);
      op(ctx(), m.key_load, key);
      // Exactly four bytes: writing more would overflow (caught under ASan).
      auto value = std::make_unique<std::uint8_t[]>(4);
      ASSERT_EQ(gost_cipher_op(&ctx(), m.mode, value.get()), GOST_CIPHER_OK);
      EXPECT_EQ(bytes(value.get(), value.get() + 4), mac) << "mode " << m.mode;
    }
    // Mode 19 writes its value over bytes 0-3 and leaves 4-31 as given.
    op(ctx(), GOST_CIPHER_LOAD_1, data);
    op(ctx(), GOST_CIPHER_LOAD_0, key);
    bytes buffer(32);
    // Distinct bytes 0xC0..0xDF, so a shifted or altered tail would be seen.
    for (int i = 0; i < 32; ++i) buffer[i] = static_cast<std::uint8_t>(0xC0 + i);
    bytes expected = buffer;
    std::copy(mac.begin(), mac.end(), expected.begin());
    ASSERT_EQ(gost_cipher_op(&ctx(), GOST_CIPHER_CHECK_1_WITH_0, buffer.data()), GOST_CIPHER_OK);
    EXPECT_EQ(buffer, expected);
    ++checked;
  }
  // Makes sure the filter above really found vectors; with none the loop would pass without
  // checking anything.
  EXPECT_EQ(checked, 2);
}

// Imitation values of one block or less (from the model: there the engine
// transforms once, where OpenSSL's would append a zero block).
TEST_F(GostCipher, ImitoOfOneBlockOrLess) {
  for (const test_vector& v : read_test_vectors("gost_cipher_model.txt")) {
    // The same file also holds password records, which the loading tests read.
    if (v.section != "imito") continue;
    SCOPED_TRACE("gost_cipher_model.txt line " + std::to_string(v.line));
    op(ctx(), GOST_CIPHER_LOAD_0, v.bytes("Key"));
    const bytes data = v.bytes("Data");
    bytes value(4);
    ASSERT_EQ(process(GOST_CIPHER_IMITO, data, value, static_cast<std::int32_t>(data.size())),
              GOST_CIPHER_OK);
    EXPECT_EQ(value, v.bytes("Mac"));
  }
}

// Follows one text through separate buffers and then through the permitted in-place forms, with a
// fresh key for each size.
TEST_F(GostCipher, CfbRoundTrips) {
  std::mt19937 rng(11);
  // The small counts leave different remainders for the interleaved decipherment. 2049 blocks plus
  // the synchro make 8 + 16392 = 16400 bytes, the largest input the buffered entry takes.
  for (std::int32_t blocks : {0, 1, 2, 3, 4, 5, 7, 8, 9, 127, 1024, 2049}) {
    SCOPED_TRACE("blocks " + std::to_string(blocks));
    op(ctx(), GOST_CIPHER_LOAD_0, random_bytes(32, rng));
    const bytes plain = random_bytes(8 + 8 * static_cast<std::size_t>(blocks), rng);
    const auto n = static_cast<std::int32_t>(plain.size());
    bytes cipher(plain.size());
    ASSERT_EQ(process(GOST_CIPHER_CFB_ENCRYPT, plain, cipher, n), GOST_CIPHER_OK);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 8, cipher.begin()));  // the synchro
    // With no blocks the output is the synchro alone and so equals the input.
    if (blocks > 0) {
      EXPECT_NE(cipher, plain);
    }
    bytes back(plain.size() - 8);
    ASSERT_EQ(process(GOST_CIPHER_CFB_DECRYPT, cipher, back, n - 8), GOST_CIPHER_OK);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), plain.begin() + 8));

    // In place, straight in the caller's buffer: enciphering over the plain
    // text, deciphering onto the synchro's place.
    bytes in_place = plain;
    ASSERT_EQ(gost_cipher_process_direct(&ctx(), GOST_CIPHER_CFB_ENCRYPT, in_place.data(),
                                         in_place.data(), n),
              GOST_CIPHER_OK);
    EXPECT_EQ(in_place, cipher);
    // The output starts 8 bytes before the cipher text, so plain block i lands on cipher block i -
    // 1, which is also the feedback for it. The kernel has to read that block before writing
    // there.
    ASSERT_EQ(gost_cipher_process_direct(&ctx(), GOST_CIPHER_CFB_DECRYPT, in_place.data(),
                                         in_place.data(), n - 8),
              GOST_CIPHER_OK);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), in_place.begin()));
    // The previous call destroyed the cipher text, so the second in-place form starts from a new
    // copy. Here each plain block replaces its own cipher block and the synchro stays in front.
    in_place = cipher;
    ASSERT_EQ(gost_cipher_process_direct(&ctx(), GOST_CIPHER_CFB_DECRYPT, in_place.data(),
                                         in_place.data() + 8, n - 8),
              GOST_CIPHER_OK);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), in_place.begin() + 8));
  }
}

// Through the context's buffers any overlap of input and output is fine.
TEST_F(GostCipher, ProcessToleratesOverlap) {
  std::mt19937 rng(3);
  op(ctx(), GOST_CIPHER_LOAD_0, random_bytes(32, rng));
  // The synchro and 40 blocks, 328 bytes in all.
  const bytes plain = random_bytes(8 + 8 * 40, rng);
  bytes expected(plain.size());
  ASSERT_EQ(gost_cipher_process(&ctx(), GOST_CIPHER_CFB_ENCRYPT, plain.data(), expected.data(),
                                static_cast<std::int32_t>(plain.size())),
            GOST_CIPHER_OK);
  // Five spare bytes let the output start 5 bytes into the input, an offset that is not a whole
  // block. Writing straight into this buffer would overwrite input not yet read.
  bytes buffer(plain.size() + 5);
  std::copy(plain.begin(), plain.end(), buffer.begin());
  ASSERT_EQ(gost_cipher_process(&ctx(), GOST_CIPHER_CFB_ENCRYPT, buffer.data(), buffer.data() + 5,
                                static_cast<std::int32_t>(plain.size())),
            GOST_CIPHER_OK);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin() + 5));
}

// Lengths each data mode accepts and refuses; a refusal writes nothing.
TEST_F(GostCipher, DataModeLengths) {
  struct length_case {
    int mode;
    std::int32_t length;
    int expected;       // through the buffers
    int expected_direct;  // straight (no 16400-byte limit)
  };
  // Buffered calls are limited to 16400 bytes of input. Decipherment counts plain text, so its
  // limit is 16392, which with the synchro makes 16400. CFB lengths must be multiples of 8, zero
  // included, whereas the imitation value takes odd lengths but not zero. Negative lengths are
  // refused by both entries.
  const length_case cases[] = {
      {GOST_CIPHER_CFB_ENCRYPT, 0, 0, 0},
      {GOST_CIPHER_CFB_ENCRYPT, 8, 0, 0},  // the synchro alone
      {GOST_CIPHER_CFB_ENCRYPT, 4, 1, 1},
      {GOST_CIPHER_CFB_ENCRYPT, 12, 1, 1},
      {GOST_CIPHER_CFB_ENCRYPT, 8199, 1, 1},
      {GOST_CIPHER_CFB_ENCRYPT, 16400, 0, 0},
      {GOST_CIPHER_CFB_ENCRYPT, 16408, 1, 0},
      {GOST_CIPHER_CFB_ENCRYPT, -8, 1, 1},
      {GOST_CIPHER_CFB_DECRYPT, 0, 0, 0},
      {GOST_CIPHER_CFB_DECRYPT, 1, 1, 1},
      {GOST_CIPHER_CFB_DECRYPT, 8188, 1, 1},
      {GOST_CIPHER_CFB_DECRYPT, 16392, 0, 0},
      {GOST_CIPHER_CFB_DECRYPT, 16400, 1, 0},
      {GOST_CIPHER_IMITO, 0, 1, 1},
      {GOST_CIPHER_IMITO, 1, 0, 0},
      {GOST_CIPHER_IMITO, 16400, 0, 0},
      {GOST_CIPHER_IMITO, 16401, 1, 0},
      {GOST_CIPHER_IMITO, -1, 1, 1},
      {2, 16, 1, 1},
      {GOST_CIPHER_LOAD_0, 32, 1, 1},  // a key mode is not a data mode
  };
  // Larger than the longest length in the table, so accepted direct calls stay inside both
  // buffers.
  const bytes in(16500, 0x3C);
  for (const length_case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", length " + std::to_string(c.length));
    for (const bool direct : {false, true}) {
      // The filler differs from the input byte 0x3C, so even bytes copied unchanged from the input
      // would be noticed.
      bytes out(16500, 0x5A);
      const int r = direct ? gost_cipher_process_direct(&ctx(), c.mode, in.data(), out.data(), c.length)
                           : gost_cipher_process(&ctx(), c.mode, in.data(), out.data(), c.length);
      EXPECT_EQ(r, direct ? c.expected_direct : c.expected) << (direct ? "direct" : "buffered");
      // Stays 0 for a refused call, which makes the check below cover the whole output. On success
      // it is 4 for an imitation value and the given length for CFB.
      std::size_t written = 0;
      if (r == GOST_CIPHER_OK) written = c.mode == GOST_CIPHER_IMITO ? 4 : static_cast<std::size_t>(c.length);
      EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(),
                              [](std::uint8_t b) { return b == 0x5A; }))
          << "bytes written past the output";
      // At length 0 no synchro is written, so there is nothing to compare.
      if (r == GOST_CIPHER_OK && written >= 8 && c.mode == GOST_CIPHER_CFB_ENCRYPT) {
        EXPECT_TRUE(std::equal(in.begin(), in.begin() + 8, out.begin()));
      }
    }
  }
}

// A short last block counts as zero-filled.
TEST_F(GostCipher, ImitoZeroFillsTheLastBlock) {
  std::mt19937 rng(8);
  op(ctx(), GOST_CIPHER_LOAD_0, random_bytes(32, rng));
  // Lengths below one block, just over one, one byte short of two, and one byte short of a long
  // run of whole blocks.
  for (std::size_t length : {1u, 5u, 9u, 15u, 8191u}) {
    bytes data = random_bytes(length, rng);
    bytes padded = data;
    // Rounds up to whole blocks: 9 gives (9 + 7) / 8 * 8 = 16, and a multiple of 8 would stay as
    // it is.
    padded.resize((length + 7) / 8 * 8, 0);
    bytes a(4), b(4);
    ASSERT_EQ(process(GOST_CIPHER_IMITO, data, a, static_cast<std::int32_t>(length)), 0);
    ASSERT_EQ(process(GOST_CIPHER_IMITO, padded, b, static_cast<std::int32_t>(padded.size())), 0);
    EXPECT_EQ(a, b) << "length " << length;
  }
}

TEST_F(GostCipher, OpRefusesOtherModes) {
  // Includes the data modes 1, 3 and 16, which belong to gost_cipher_process, besides numbers
  // around the key modes. The buffer must come back untouched.
  for (const int mode : {-1, 0, 1, 2, 3, 10, 11, 15, 16, 21, 22, 255}) {
    bytes buffer(32, 0x77);
    EXPECT_EQ(gost_cipher_op(&ctx(), mode, buffer.data()), GOST_CIPHER_ERR_MODE) << mode;
    EXPECT_EQ(buffer, bytes(32, 0x77)) << mode;
  }
}

TEST_F(GostCipher, KeyGetSetAndSecond) {
  bytes key(32);
  // The values run 1, 4, 7, 10 and so on up to 94, all different, so a misplaced byte would be
  // seen.
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(3 * i + 1);
  gost_cipher_key_set(&ctx(), key.data());
  bytes got(32);
  gost_cipher_key_get(&ctx(), got.data());
  EXPECT_EQ(got, key);
  EXPECT_EQ(slot(ctx(), 2), key);  // K0 = bytes 0-3, little-endian
  // Bytes 0-3 are 0x01, 0x04, 0x07 and 0x0A; with the first as the lowest byte they make
  // 0x0A070401.
  EXPECT_EQ(ctx().key[2][0], 0x0A070401u);
  // Copies the key from slot 2 to slot 1.
  gost_cipher_key_to_second(&ctx());
  EXPECT_EQ(slot(ctx(), 1), key);
}

// A keyed context copied as a whole is a keyed engine; a wiped one is zero.
TEST_F(GostCipher, CopyAndWipe) {
  std::mt19937 rng(21);
  op(ctx(), GOST_CIPHER_LOAD_0, random_bytes(32, rng));
  const bytes plain = random_bytes(8 + 64, rng);
  bytes a(plain.size()), b(plain.size());
  // A plain structure copy, taken after slot 0 was loaded. It works only as long as the context
  // holds no pointers into itself.
  auto copy = std::make_unique<gost_cipher_ctx>(ctx());
  // Mode 1 is CFB encipherment; 72 bytes are the synchro and eight blocks.
  ASSERT_EQ(gost_cipher_process(&ctx(), 1, plain.data(), a.data(), 72), 0);
  ASSERT_EQ(gost_cipher_process(copy.get(), 1, plain.data(), b.data(), 72), 0);
  EXPECT_EQ(a, b);
  gost_cipher_wipe(copy.get());
  // Compares the whole object, not just the slots: the expanded S-box and the working buffers must
  // be zero too.
  EXPECT_TRUE(all_zero(copy.get(), sizeof *copy));
}

// --- key loading -----------------------------------------------------------

// Builds a key record of `parts` parts (random, the last making the XOR).
bytes make_key_record(std::uint8_t type, const bytes& stored, const bytes& check, int parts,
                      std::mt19937& rng) {
  // The header is the type, the number of parts and the four check bytes, 6 bytes in all.
  bytes record(6);
  record[0] = type;
  record[1] = static_cast<std::uint8_t>(parts);
  std::copy(check.begin(), check.end(), record.begin() + 2);
  // Each random part is XORed into this, so the XOR of all parts gives stored again. With 3 parts
  // the last is stored ^ part 0 ^ part 1; with 1 part the loop does not run and stored goes in as
  // it is.
  bytes last = stored;
  for (int p = 0; p + 1 < parts; ++p) {
    const bytes part = random_bytes(32, rng);
    for (int i = 0; i < 32; ++i) last[i] ^= part[i];
    record.insert(record.end(), part.begin(), part.end());
  }
  record.insert(record.end(), last.begin(), last.end());
  return record;
}

// Rebuilds a record's value separately from the loader, so the tests have their own expected key.
// It trusts the part count in byte 1, so the record must be complete.
bytes xor_parts(const bytes& record, std::size_t part_size) {
  bytes value(part_size, 0);
  for (std::size_t p = 0; p < record[1]; ++p) {
    for (std::size_t i = 0; i < part_size; ++i) value[i] ^= record[6 + p * part_size + i];
  }
  return value;
}

// Password-protected records from the model: the packed password key, the
// key the record loads to, and the password rules (37 characters count, an
// empty or wrong password fails).
TEST(GostCipherLoad, PasswordRecords) {
  auto ctx = std::make_unique<gost_cipher_ctx>();
  int records = 0;
  for (const test_vector& v : read_test_vectors("gost_cipher_model.txt")) {
    if (v.section != "password") continue;
    SCOPED_TRACE("gost_cipher_model.txt line " + std::to_string(v.line));
    const bytes pw = v.bytes("Password");
    const std::string password(pw.begin(), pw.end());
    bytes key(32);
    // Tested on its own first, so a fault in packing the password is told apart from one in
    // unwrapping the key.
    gost_cipher_password_key(password.c_str(), key.data());
    EXPECT_EQ(key, v.bytes("PasswordKey"));

    const bytes record = v.bytes("Record");
    ASSERT_EQ(load(*ctx, record, builtin_sbox_record(), password.c_str()), GOST_CIPHER_OK);
    bytes loaded(32);
    gost_cipher_key_get(ctx.get(), loaded.data());
    EXPECT_EQ(loaded, v.bytes("Key"));
    // Slot 1 held the password key until the loader put the 32 zero bytes of the check there. Slot
    // 0 held the unwrapped key until it was moved to slot 2, and must read as 0x01 bytes
    // afterwards.
    EXPECT_EQ(slot(*ctx, 1), bytes(32, 0));
    EXPECT_EQ(slot(*ctx, 0), bytes(32, 0x01));

    if (password.size() == 37) {
      // Characters past the 37th do not count.
      EXPECT_EQ(load(*ctx, record, builtin_sbox_record(), (password + "XYZ").c_str()), GOST_CIPHER_OK);
      gost_cipher_key_get(ctx.get(), loaded.data());
      EXPECT_EQ(loaded, v.bytes("Key"));
    }
    // One more character changes the password key of a shorter password, so the unwrapped key
    // fails its check value. At 37 characters the addition is ignored and the load still succeeds.
    EXPECT_EQ(load(*ctx, record, builtin_sbox_record(), (password + "!").c_str()),
              password.size() >= 37 ? GOST_CIPHER_OK : GOST_CIPHER_ERR_CHECK);
    // The record is of the protected type, so an empty password is refused before any unwrapping.
    EXPECT_EQ(load(*ctx, record, builtin_sbox_record(), ""), GOST_CIPHER_ERR_PASSWORD);
    ++records;
  }
  // Fails if the file loses records or the section name changes, which the loop alone would pass
  // over in silence.
  EXPECT_EQ(records, 6);
}

// Every way a load can end, from a context holding junk in every slot: a
// failure leaves the whole context zero (no S-box, no key in any slot).
TEST(GostCipherLoad, ResultsAndWipeOnFailure) {
  std::mt19937 rng(31);
  const bytes key_record = builtin_key_record();
  const bytes sbox_record = builtin_sbox_record();
  // The key the good cases must end with in slot 2, and the value that records with other part
  // counts are built from.
  const bytes key = xor_parts(key_record, 32);
  // The record's stored check bytes, reused because the same key under the same S-box has the same
  // check value.
  const bytes check(key_record.begin() + 2, key_record.begin() + 6);

  struct load_case {
    const char* name;
    bytes key_record;
    bytes sbox_record;
    const char* password;
    int expected;
  };
  // These three helpers take the record by value and return the altered copy, so the built-in
  // records stay intact for the following cases.
  auto with = [](bytes record, std::size_t at, std::uint8_t value) {
    record[at] = value;
    return record;
  };
  auto flip = [](bytes record, std::size_t at) {
    record[at] ^= 0x10;
    return record;
  };
  auto cut = [](bytes record, std::size_t by) {
    record.resize(record.size() - by);
    return record;
  };
  // The loader's order decides the codes: S-box record, key record and type, password rule, then
  // the check value. Type 0x1F with a password is thus a record error. One byte short leaves 255
  // bytes, room for 7 of 8 parts. Cutting 256 of 262 leaves the bare header. An altered S-box part
  // still parses and only shows when the check value differs.
  const load_case cases[] = {
      {"plain, empty password", key_record, sbox_record, "", GOST_CIPHER_OK},
      {"plain, no password", key_record, sbox_record, nullptr, GOST_CIPHER_OK},
      {"plain, 1 part", make_key_record(0x21, key, check, 1, rng), sbox_record, "", GOST_CIPHER_OK},
      {"plain, 100 parts", make_key_record(0x2F, key, check, 100, rng), sbox_record, "",
       GOST_CIPHER_OK},
      {"trailing bytes", concat(key_record, bytes(10, 0xFF)), concat(sbox_record, bytes(3, 1)), "",
       GOST_CIPHER_OK},
      {"plain with a password", key_record, sbox_record, "secret", GOST_CIPHER_ERR_PASSWORD},
      {"protected, empty password", with(key_record, 0, 0x20), sbox_record, "",
       GOST_CIPHER_ERR_PASSWORD},
      {"protected, no password", with(key_record, 0, 0x20), sbox_record, nullptr,
       GOST_CIPHER_ERR_PASSWORD},
      {"protected, wrong password", with(key_record, 0, 0x20), sbox_record, "secret",
       GOST_CIPHER_ERR_CHECK},
      {"type 0x30", with(key_record, 0, 0x30), sbox_record, "", GOST_CIPHER_ERR_KEY_RECORD},
      {"type 0x1F", with(key_record, 0, 0x1F), sbox_record, "", GOST_CIPHER_ERR_KEY_RECORD},
      {"type 0x1F with a password", with(key_record, 0, 0x1F), sbox_record, "x",
       GOST_CIPHER_ERR_KEY_RECORD},
      {"no key parts", with(key_record, 1, 0), sbox_record, "", GOST_CIPHER_ERR_KEY_RECORD},
      {"key record one byte short", cut(key_record, 1), sbox_record, "", GOST_CIPHER_ERR_KEY_RECORD},
      {"key record header only", cut(key_record, 256), sbox_record, "", GOST_CIPHER_ERR_KEY_RECORD},
      {"check value differs", flip(key_record, 3), sbox_record, "", GOST_CIPHER_ERR_CHECK},
      {"key part differs", flip(key_record, 100), sbox_record, "", GOST_CIPHER_ERR_CHECK},
      {"no S-box parts", key_record, with(sbox_record, 1, 0), "", GOST_CIPHER_ERR_SBOX_RECORD},
      {"S-box record one byte short", key_record, cut(sbox_record, 1), "",
       GOST_CIPHER_ERR_SBOX_RECORD},
      {"S-box part differs", key_record, flip(sbox_record, 300), "", GOST_CIPHER_ERR_CHECK},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = std::make_unique<gost_cipher_ctx>();
    // A wipe that missed a field would leave 0xA5 behind, whereas a context that started at zero
    // would hide it.
    std::memset(ctx.get(), 0xA5, sizeof *ctx);  // junk everywhere, the slots included
    ASSERT_EQ(load(*ctx, c.key_record, c.sbox_record, c.password), c.expected);
    if (c.expected == GOST_CIPHER_OK) {
      EXPECT_EQ(slot(*ctx, 2), key);
      // The loader's check step leaves its 32 zero bytes in slot 1.
      EXPECT_EQ(slot(*ctx, 1), bytes(32, 0));
      for (int k = 0; k < 8; ++k) {  // the built-in S-box: eight permutations
        // A row is a permutation if its 16 entries hit every value from 0 to 15, so each flag must
        // end up set.
        bool seen[16] = {};
        for (int j = 0; j < 16; ++j) seen[ctx->sbox.s[k][j] & 15] = true;
        EXPECT_TRUE(std::all_of(seen, seen + 16, [](bool b) { return b; })) << "row " << k;
      }
    } else {
      EXPECT_TRUE(all_zero(ctx.get(), sizeof *ctx)) << "the failed load left something behind";
    }
  }
  // A null record reads nothing.
  auto ctx = std::make_unique<gost_cipher_ctx>();
  // The S-box record is good here and loads first, so the error comes from the empty key record.
  // In the next call the S-box record itself is missing, and the key record is not reached.
  EXPECT_EQ(gost_cipher_load_key(ctx.get(), nullptr, 0, sbox_record.data(), sbox_record.size(), ""),
            GOST_CIPHER_ERR_KEY_RECORD);
  EXPECT_EQ(gost_cipher_load_key(ctx.get(), key_record.data(), key_record.size(), nullptr, 0, ""),
            GOST_CIPHER_ERR_SBOX_RECORD);
}

TEST(GostCipherLoad, BuiltinRecordsHaveTheirFixedShape) {
  // Type 0x21 has a nonzero low half, which marks a plainly stored key; that is why the built-in
  // record loads without a password.
  EXPECT_EQ(gost_cipher_builtin_key_record[0], 0x21);
  EXPECT_EQ(gost_cipher_builtin_key_record[1], 8);
  // Six header bytes and 8 parts of 32 bytes make 262.
  EXPECT_EQ(6u + 8u * 32u, GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE);
  EXPECT_EQ(gost_cipher_builtin_sbox_record[0], 64);
  EXPECT_EQ(gost_cipher_builtin_sbox_record[1], 8);
  // The same header with 8 parts of 64 bytes makes 518.
  EXPECT_EQ(6u + 8u * 64u, GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE);
}

// --- self-test ---------------------------------------------------------------

TEST(GostCipherSelfTest, PassesWithTheBuiltinValues) { EXPECT_EQ(gost_cipher_self_test(), 0); }

// Each altered value makes the self-test fail with the code of its step.
TEST(GostCipherSelfTest, FailsWhenAValueIsAltered) {
  bytes sbox_record = builtin_sbox_record();
  // Skips the header and five parts to reach byte 17 of the sixth. The parts are XORed together,
  // so a flipped bit in one of them flips the same bit of the loaded value.
  sbox_record[6 + 5 * 64 + 17] ^= 0x04;  // one entry of one substitution
  bytes key_record = builtin_key_record();
  // Byte 9 of the third part. The record still parses, but the key it gives no longer fits the
  // stored check value.
  key_record[6 + 2 * 32 + 9] ^= 0x80;
  bytes key1(gost_cipher_selftest_key1, gost_cipher_selftest_key1 + 32);
  key1[31] ^= 1;
  bytes text(gost_cipher_selftest_text, gost_cipher_selftest_text + GOST_CIPHER_SELFTEST_TEXT_SIZE);
  text[8191] ^= 1;
  bytes synchro_text = text;
  // The copy was taken after the last byte was altered; this second XOR restores it, so
  // synchro_text differs from the good text in byte 0 alone.
  synchro_text[8191] ^= 1;
  synchro_text[0] ^= 1;

  struct alteration {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture. The altered bytes come in as the
    // second argument, and cases that need none ignore it.
    void (*apply)(gost_cipher_selftest_values&, const bytes&);
    const bytes* data;
    int expected;
  };
  // Each code shows how far the run got. Bad records stop at the load with the loader's own code.
  // A changed first key, first value or seed fails the first imitation value (2000), the second
  // value gives 2001, and a changed text passes both and fails the CFB comparison (2004).
  const alteration cases[] = {
      {"S-box entry", [](gost_cipher_selftest_values& v, const bytes& d) { v.sbox_record = d.data(); },
       &sbox_record, GOST_CIPHER_ERR_CHECK},
      {"key record", [](gost_cipher_selftest_values& v, const bytes& d) { v.key_record = d.data(); },
       &key_record, GOST_CIPHER_ERR_CHECK},
      {"first test key", [](gost_cipher_selftest_values& v, const bytes& d) { v.key1 = d.data(); },
       &key1, 2000},
      {"first value", [](gost_cipher_selftest_values& v, const bytes&) { v.imito1 ^= 1; }, nullptr,
       2000},
      {"second value", [](gost_cipher_selftest_values& v, const bytes&) { v.imito2 ^= 0x80000000u; },
       nullptr, 2001},
      {"seed", [](gost_cipher_selftest_values& v, const bytes&) { v.seed += 1; }, nullptr, 2000},
      {"last text byte", [](gost_cipher_selftest_values& v, const bytes& d) { v.text = d.data(); },
       &text, 2004},
      {"synchro in the text", [](gost_cipher_selftest_values& v, const bytes& d) { v.text = d.data(); },
       &synchro_text, 2004},
  };
  static const bytes none;
  for (const alteration& a : cases) {
    // A fresh set for each case, so alterations do not add up.
    gost_cipher_selftest_values values = gost_cipher_builtin_selftest_values();
    a.apply(values, a.data != nullptr ? *a.data : none);
    EXPECT_EQ(gost_cipher_self_test_with(values), a.expected) << a.name;
  }
  // Passes again after the failures, so a failed run leaves nothing behind that affects the next.
  EXPECT_EQ(gost_cipher_self_test_with(gost_cipher_builtin_selftest_values()), 0);
}

}  // namespace
