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
