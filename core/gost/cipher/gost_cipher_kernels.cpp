#include "core/gost/cipher/gost_cipher_kernels.h"

#include "platform/secure_wipe.h"

namespace gost_cipher_detail {

namespace {

// Blocks deciphered side by side. Four lanes keep the table lookups of one
// round in flight together without running out of registers.
constexpr int kLanes = 4;


}  // namespace

void cfb_encrypt(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t& r1,
                 std::uint32_t& r2, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t blocks) {
  // A local key cannot alias the output, so the compiler keeps it apart from
  // the stores.
  std::uint32_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = key[i];
  std::uint32_t a = r1;
  std::uint32_t b = r2;
  for (std::size_t i = 0; i < blocks; ++i) {
    gost28147_encrypt(table, k, a, b);
    a ^= load32(src);
    b ^= load32(src + 4);
    store32(dst, a);
    store32(dst + 4, b);
    src += 8;
    dst += 8;
  }
  r1 = a;
  r2 = b;
  platform::secure_wipe(k, sizeof k);
}

void cfb_decrypt(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t& r1,
                 std::uint32_t& r2, const std::uint8_t* src, std::uint8_t* dst,
                 std::size_t blocks) {
  std::uint32_t keys[kLanes][8];
  for (int l = 0; l < kLanes; ++l) {
    for (int i = 0; i < 8; ++i) keys[l][i] = key[i];
  }
  std::uint32_t prev1 = r1;
  std::uint32_t prev2 = r2;
  for (; blocks >= static_cast<std::size_t>(kLanes); blocks -= kLanes) {
    // Every cipher block is read before any plain block is written, so the
    // output may overwrite the input (or the block before it).
    std::uint32_t c1[kLanes], c2[kLanes], g1[kLanes], g2[kLanes];
    for (int l = 0; l < kLanes; ++l) {
      c1[l] = load32(src + 8 * l);
      c2[l] = load32(src + 8 * l + 4);
    }
    g1[0] = prev1;
    g2[0] = prev2;
    for (int l = 1; l < kLanes; ++l) {
      g1[l] = c1[l - 1];
      g2[l] = c2[l - 1];
    }
    gost28147_encrypt_lanes<kLanes>(table, keys, g1, g2);
    for (int l = 0; l < kLanes; ++l) {
      store32(dst + 8 * l, c1[l] ^ g1[l]);
      store32(dst + 8 * l + 4, c2[l] ^ g2[l]);
    }
    prev1 = c1[kLanes - 1];
    prev2 = c2[kLanes - 1];
    src += 8 * kLanes;
    dst += 8 * kLanes;
  }
  for (; blocks > 0; --blocks) {
    const std::uint32_t c1 = load32(src);
    const std::uint32_t c2 = load32(src + 4);
    gost28147_encrypt(table, keys[0], prev1, prev2);
    store32(dst, c1 ^ prev1);
    store32(dst + 4, c2 ^ prev2);
    prev1 = c1;
    prev2 = c2;
    src += 8;
    dst += 8;
  }
  r1 = prev1;
  r2 = prev2;
  platform::secure_wipe(keys, sizeof keys);
}

void cfb_encrypt_imito(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t r[2],
                       std::uint32_t m[2], const std::uint8_t* src, std::uint8_t* dst, std::size_t blocks) {
  std::uint32_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = key[i];
  std::uint32_t c1 = r[0];
  std::uint32_t c2 = r[1];
  std::uint32_t x = m[0];
  std::uint32_t y = m[1];
  for (std::size_t n = 0; n < blocks; ++n) {
    const std::uint32_t p1 = load32(src);
    const std::uint32_t p2 = load32(src + 4);
    // The feedback chain: 32 rounds on the last cipher block; the
    // imitation chain: 16 rounds on the register with the plain block in,
    // each of its rounds beside one of the first 16 of the other chain.
    std::uint32_t a = c1;
    std::uint32_t b = c2;
    x ^= p1;
    y ^= p2;
    for (int pass = 0; pass < 2; ++pass) {
      GOST28147_UNROLL
      for (int i = 0; i < 8; i += 2) {
        b = gost28147_round(table, b, a + k[i]);
        y = gost28147_round(table, y, x + k[i]);
        a = gost28147_round(table, a, b + k[i + 1]);
        x = gost28147_round(table, x, y + k[i + 1]);
      }
    }
    GOST28147_UNROLL
    for (int i = 0; i < 8; i += 2) {
      b = gost28147_round(table, b, a + k[i]);
      a = gost28147_round(table, a, b + k[i + 1]);
    }
    GOST28147_UNROLL
    for (int i = 7; i > 0; i -= 2) {
      b = gost28147_round(table, b, a + k[i]);
      a = gost28147_round(table, a, b + k[i - 1]);
    }
    c1 = b ^ p1;
    c2 = a ^ p2;
    store32(dst, c1);
    store32(dst + 4, c2);
    src += 8;
    dst += 8;
  }
  r[0] = c1;
  r[1] = c2;
  m[0] = x;
  m[1] = y;
  platform::secure_wipe(k, sizeof k);
}

void cfb_decrypt_imito(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t r[2],
                       std::uint32_t m[2], const std::uint8_t* src, std::uint8_t* dst, std::size_t blocks) {
  std::uint32_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = key[i];
  std::uint32_t prev1 = r[0];
  std::uint32_t prev2 = r[1];
  std::uint32_t x = m[0];
  std::uint32_t y = m[1];
  // The plain blocks of the pair before, waiting for their imitation rounds.
  std::uint32_t q1[2] = {};
  std::uint32_t q2[2] = {};
  bool waiting = false;
  if (blocks >= 2) {
    // The first pair alone: nothing waits yet.
    for (int l = 0; l < 2; ++l) {
      const std::uint32_t c1 = load32(src);
      const std::uint32_t c2 = load32(src + 4);
      gost28147_encrypt(table, k, prev1, prev2);
      q1[l] = c1 ^ prev1;
      q2[l] = c2 ^ prev2;
      store32(dst, q1[l]);
      store32(dst + 4, q2[l]);
      prev1 = c1;
      prev2 = c2;
      src += 8;
      dst += 8;
    }
    blocks -= 2;
    waiting = true;
  }
  for (; blocks >= 2; blocks -= 2) {
    // Every cipher block is read before any plain block is written.
    const std::uint32_t c01 = load32(src);
    const std::uint32_t c02 = load32(src + 4);
    const std::uint32_t c11 = load32(src + 8);
    const std::uint32_t c12 = load32(src + 12);
    std::uint32_t a0 = prev1, b0 = prev2, a1 = c01, b1 = c02;
    x ^= q1[0];
    y ^= q2[0];
    // 24 rounds forward: the imitation rounds of the first waiting block,
    // then (from the 17th) of the second.
    for (int pass = 0; pass < 3; ++pass) {
      if (pass == 2) {
        x ^= q1[1];
        y ^= q2[1];
      }
      GOST28147_UNROLL
      for (int i = 0; i < 8; i += 2) {
        b0 = gost28147_round(table, b0, a0 + k[i]);
        b1 = gost28147_round(table, b1, a1 + k[i]);
        y = gost28147_round(table, y, x + k[i]);
        a0 = gost28147_round(table, a0, b0 + k[i + 1]);
        a1 = gost28147_round(table, a1, b1 + k[i + 1]);
        x = gost28147_round(table, x, y + k[i + 1]);
      }
    }
    // 8 rounds backward; the second waiting block's last 8 forward.
    GOST28147_UNROLL
    for (int j = 0; j < 4; ++j) {
      const int i = 7 - 2 * j;
      b0 = gost28147_round(table, b0, a0 + k[i]);
      b1 = gost28147_round(table, b1, a1 + k[i]);
      y = gost28147_round(table, y, x + k[2 * j]);
      a0 = gost28147_round(table, a0, b0 + k[i - 1]);
      a1 = gost28147_round(table, a1, b1 + k[i - 1]);
      x = gost28147_round(table, x, y + k[2 * j + 1]);
    }
    // Encipherment leaves (N1, N2) = (b, a).
    q1[0] = c01 ^ b0;
    q2[0] = c02 ^ a0;
    q1[1] = c11 ^ b1;
    q2[1] = c12 ^ a1;
    store32(dst, q1[0]);
    store32(dst + 4, q2[0]);
    store32(dst + 8, q1[1]);
    store32(dst + 12, q2[1]);
    prev1 = c11;
    prev2 = c12;
    src += 16;
    dst += 16;
  }
  for (int w = 0; waiting && w < 2; ++w) {
    x ^= q1[w];
    y ^= q2[w];
    gost28147_imito(table, k, x, y);
  }
  if (blocks == 1) {
    const std::uint32_t c1 = load32(src);
    const std::uint32_t c2 = load32(src + 4);
    gost28147_encrypt(table, k, prev1, prev2);
    const std::uint32_t p1 = c1 ^ prev1;
    const std::uint32_t p2 = c2 ^ prev2;
    store32(dst, p1);
    store32(dst + 4, p2);
    x ^= p1;
    y ^= p2;
    gost28147_imito(table, k, x, y);
    prev1 = c1;
    prev2 = c2;
  }
  r[0] = prev1;
  r[1] = prev2;
  m[0] = x;
  m[1] = y;
  platform::secure_wipe(k, sizeof k);
  platform::secure_wipe(q1, sizeof q1);
  platform::secure_wipe(q2, sizeof q2);
}

void imito(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t& r1,
           std::uint32_t& r2, const std::uint8_t* data, std::size_t length) {
  std::uint32_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = key[i];
  std::uint32_t a = r1;
  std::uint32_t b = r2;
  for (; length >= 8; length -= 8, data += 8) {
    a ^= load32(data);
    b ^= load32(data + 4);
    gost28147_imito(table, k, a, b);
  }
  if (length > 0) {
    std::uint8_t last[8] = {};
    for (std::size_t i = 0; i < length; ++i) last[i] = data[i];
    a ^= load32(last);
    b ^= load32(last + 4);
    gost28147_imito(table, k, a, b);
  }
  r1 = a;
  r2 = b;
  platform::secure_wipe(k, sizeof k);
}

}  // namespace gost_cipher_detail
