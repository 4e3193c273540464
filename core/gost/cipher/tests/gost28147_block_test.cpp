/*
 * Checks the block transforms against vectors read from a file. Each vector gives an S-box, a key,
 * input and an 8-byte answer; load expands the first two, and the section name picks the check.
 * Encryption vectors are run forward, back and through the three-lane form, while imitation
 * vectors are chained over their blocks.
 */
#include "core/gost/cipher/gost28147_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "testing/test_vectors.h"

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::vector<std::uint8_t> block_bytes(std::uint32_t n1, std::uint32_t n2) {
  std::vector<std::uint8_t> out(8);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(n1 >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(n2 >> (8 * i));
  }
  return out;
}

struct keyed {
  gost28147_table table;
  std::uint32_t key[8];
};

// Size mismatches are reported without stopping, so both loops also check the actual sizes and
// never read past a short field.
keyed load(const test_vector& v) {
  keyed k{};
  const std::vector<std::uint8_t> nibbles = v.bytes("Sbox");
  EXPECT_EQ(nibbles.size(), 64u) << "line " << v.line;
  gost28147_sbox sbox{};
  for (std::size_t i = 0; i < 64 && i < nibbles.size(); ++i) {
    // Each byte packs two entries, high half first, eight bytes to a row. For i = 9 the byte 0xC6
    // sets row 1, entry 2 to 12 and entry 3 to 6.
    sbox.s[i / 8][2 * (i % 8)] = nibbles[i] >> 4;
    sbox.s[i / 8][2 * (i % 8) + 1] = nibbles[i] & 15;
  }
  gost28147_expand(sbox, k.table);
  const std::vector<std::uint8_t> key = v.bytes("Key");
  EXPECT_EQ(key.size(), 32u) << "line " << v.line;
  for (std::size_t i = 0; i < 8 && 4 * i + 3 < key.size(); ++i) k.key[i] = le32(&key[4 * i]);
  return k;
}

TEST(Gost28147Block, Vectors) {
  for (const test_vector& v : read_test_vectors("gost28147.txt")) {
    SCOPED_TRACE("gost28147.txt line " + std::to_string(v.line));
    const keyed k = load(v);
    const std::vector<std::uint8_t> in = v.bytes("In");
    const std::vector<std::uint8_t> out = v.bytes("Out");
    ASSERT_TRUE(!in.empty() && in.size() % 8 == 0 && out.size() == 8);

    if (v.section == "encrypt") {
      ASSERT_EQ(in.size(), 8u);
      std::uint32_t n1 = le32(&in[0]), n2 = le32(&in[4]);
      gost28147_encrypt(k.table, k.key, n1, n2);
      EXPECT_EQ(block_bytes(n1, n2), out);
      // n1 and n2 still hold the cipher block, so decryption has to bring back the input.
      gost28147_decrypt(k.table, k.key, n1, n2);
      EXPECT_EQ(block_bytes(n1, n2), in);

      // The interleaved form gives every lane its own key's result.
      std::uint32_t keys[3][8] = {};
      // Lane 1 is the vector itself, lane 0 differs from it in one input bit, and lane 2 has a
      // zero block under the inverted key. A lane that took its neighbour's data or key would show
      // up.
      std::uint32_t l1[3] = {le32(&in[0]) ^ 1u, le32(&in[0]), 0};
      std::uint32_t l2[3] = {le32(&in[4]), le32(&in[4]), 0};
      for (int i = 0; i < 8; ++i) {
        keys[0][i] = k.key[i];
        keys[1][i] = k.key[i];
        keys[2][i] = ~k.key[i];
      }
      gost28147_encrypt_lanes<3>(k.table, keys, l1, l2);
      EXPECT_EQ(block_bytes(l1[1], l2[1]), out);
      EXPECT_NE(block_bytes(l1[0], l2[0]), out);
      std::uint32_t s1 = 0, s2 = 0;
      const std::uint32_t inverted[8] = {~k.key[0], ~k.key[1], ~k.key[2], ~k.key[3],
                                         ~k.key[4], ~k.key[5], ~k.key[6], ~k.key[7]};
      gost28147_encrypt(k.table, inverted, s1, s2);
      // No stored answer exists for lane 2, so the single-block form provides it.
      EXPECT_EQ(block_bytes(l1[2], l2[2]), block_bytes(s1, s2));
    } else if (v.section == "imito") {
      std::uint32_t n1 = 0, n2 = 0;
      for (std::size_t i = 0; i < in.size(); i += 8) {
        // Each block is XORed into the running register before the transform, starting from zero,
        // and the whole 8-byte register is compared.
        n1 ^= le32(&in[i]);
        n2 ^= le32(&in[i + 4]);
        gost28147_imito(k.table, k.key, n1, n2);
      }
      EXPECT_EQ(block_bytes(n1, n2), out);
    } else {
      ADD_FAILURE() << "unknown section " << v.section;
    }
  }
}

}  // namespace
