// The GOST 28147-89 block primitive: the 64-bit block transform in its
// simple-replacement form, shared by the hash's step function and the
// cipher engine.
//
// A block is two 32-bit halves, N1 (the low word) and N2 (the high word).
// A round replaces (N1, N2) by (N2 ^ F(N1 + k), N1), where
//   F(x) = rol11(S8(x7) .. S2(x1) S1(x0))   (x0 the least significant nibble).
// Encryption (32 rounds) uses the key words K0..K7 three times, then K7..K0;
// decryption uses K0..K7 once, then K7..K0 three times; both leave the halves
// of the last round unswapped. The imitation transform runs 16 rounds with
// K0..K7 twice, every round swapping.
//
// The substitution is only ever used in its expanded form: four tables of 256
// 32-bit words, one per byte of the round input, each entry already carrying
// both nibble substitutions and the rotation, so a round costs four lookups.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__)
#define GOST28147_UNROLL _Pragma("GCC unroll 32")
#elif defined(__clang__)
#define GOST28147_UNROLL _Pragma("unroll")
#else
#define GOST28147_UNROLL
#endif

// Eight 4-bit substitutions: s[0] is S1 (the least significant nibble of the
// round input), s[7] is S8 (the most significant).
struct gost28147_sbox {
  std::uint8_t s[8][16];
};

// Expanded substitution: t[r][x] = rol11((S(2r+1)[x & 15] | S(2r+2)[x >> 4] << 4) << 8r)
// for r = 0..3 (S numbered from 1), so F(x) is the XOR of t[r][byte r of x].
struct gost28147_table {
  std::uint32_t t[4][256];
};

// Expands `sbox` into `table` (usable at compile time for built-in sets).
constexpr void gost28147_expand(const gost28147_sbox& sbox, gost28147_table& table) {
  for (int r = 0; r < 4; ++r) {
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t byte = static_cast<std::uint32_t>(sbox.s[2 * r][x & 15]) |
                                 static_cast<std::uint32_t>(sbox.s[2 * r + 1][x >> 4]) << 4;
      const std::uint32_t v = byte << (8 * r);
      table.t[r][x] = v << 11 | v >> 21;
    }
  }
}

constexpr gost28147_table gost28147_expanded(const gost28147_sbox& sbox) {
  gost28147_table table{};
  gost28147_expand(sbox, table);
  return table;
}

// The round function F.
inline std::uint32_t gost28147_f(const gost28147_table& table, std::uint32_t x) {
  return table.t[0][x & 0xFF] ^ table.t[1][(x >> 8) & 0xFF] ^
         table.t[2][(x >> 16) & 0xFF] ^ table.t[3][x >> 24];
}

// One round of a single chain, half ^ F(x): a lone block's speed is the
// latency of a round: add the key word, pick four bytes, four
// table loads, XOR them into the other half. The XORs are grouped so that
// the later loads (bytes 1 and 2 take one more instruction to pick) meet as
// few XORs as possible; the empty asm statements keep the compiler from
// regrouping them into one serial chain.
#if defined(__GNUC__)
#define GOST28147_KEEP(x) __asm__("" : "+r"(x))
#else
#define GOST28147_KEEP(x) (void)0
#endif

inline std::uint32_t gost28147_round(const gost28147_table& table, std::uint32_t half,
                                     std::uint32_t x) {
  const std::size_t y = x;  // a full-width index: no zero-extension on the path
  std::uint32_t t0 = table.t[0][y & 0xFF];
  std::uint32_t t1 = table.t[1][(y >> 8) & 0xFF];
  std::uint32_t t2 = table.t[2][(y >> 16) & 0xFF];
  std::uint32_t t3 = table.t[3][y >> 24];
  GOST28147_KEEP(t0);
  GOST28147_KEEP(t1);
  GOST28147_KEEP(t2);
  GOST28147_KEEP(t3);
  std::uint32_t p = t0 ^ t1;
  std::uint32_t q = t3 ^ half;
  GOST28147_KEEP(p);
  GOST28147_KEEP(q);
  std::uint32_t s = p ^ t2;
  GOST28147_KEEP(s);
  return s ^ q;
}

// The rounds below are written in pairs, with the halves kept in place: a
// pair (b ^= F(a + k_i); a ^= F(b + k_j)) is two swapping rounds. After an
// even number of swapping rounds N1 = a and N2 = b; when the last round does
// not swap, N1 = b and N2 = a.

// Encrypts `lanes` independent blocks, each with its own key; the lanes'
// rounds interleave so that their table lookups overlap.
template <int lanes>
inline void gost28147_encrypt_lanes(const gost28147_table& table,
                                    const std::uint32_t (*keys)[8],
                                    std::uint32_t* n1, std::uint32_t* n2) {
  std::uint32_t a[lanes];
  std::uint32_t b[lanes];
  GOST28147_UNROLL
  for (int l = 0; l < lanes; ++l) {
    a[l] = n1[l];
    b[l] = n2[l];
  }
  for (int pass = 0; pass < 3; ++pass) {
    GOST28147_UNROLL
    for (int i = 0; i < 8; i += 2) {
      GOST28147_UNROLL
      for (int l = 0; l < lanes; ++l) b[l] ^= gost28147_f(table, a[l] + keys[l][i]);
      GOST28147_UNROLL
      for (int l = 0; l < lanes; ++l) a[l] ^= gost28147_f(table, b[l] + keys[l][i + 1]);
    }
  }
  GOST28147_UNROLL
  for (int i = 7; i > 0; i -= 2) {
    GOST28147_UNROLL
    for (int l = 0; l < lanes; ++l) b[l] ^= gost28147_f(table, a[l] + keys[l][i]);
    GOST28147_UNROLL
    for (int l = 0; l < lanes; ++l) a[l] ^= gost28147_f(table, b[l] + keys[l][i - 1]);
  }
  GOST28147_UNROLL
  for (int l = 0; l < lanes; ++l) {
    n1[l] = b[l];
    n2[l] = a[l];
  }
}

// Encrypts one block in place.
inline void gost28147_encrypt(const gost28147_table& table, const std::uint32_t key[8],
                              std::uint32_t& n1, std::uint32_t& n2) {
  std::uint32_t a = n1;
  std::uint32_t b = n2;
  for (int pass = 0; pass < 3; ++pass) {
    GOST28147_UNROLL
    for (int i = 0; i < 8; i += 2) {
      b = gost28147_round(table, b, a + key[i]);
      a = gost28147_round(table, a, b + key[i + 1]);
    }
  }
  GOST28147_UNROLL
  for (int i = 7; i > 0; i -= 2) {
    b = gost28147_round(table, b, a + key[i]);
    a = gost28147_round(table, a, b + key[i - 1]);
  }
  n1 = b;
  n2 = a;
}

// Decrypts one block in place.
inline void gost28147_decrypt(const gost28147_table& table, const std::uint32_t key[8],
                              std::uint32_t& n1, std::uint32_t& n2) {
  std::uint32_t a = n1;
  std::uint32_t b = n2;
  GOST28147_UNROLL
  for (int i = 0; i < 8; i += 2) {
    b = gost28147_round(table, b, a + key[i]);
    a = gost28147_round(table, a, b + key[i + 1]);
  }
  for (int pass = 0; pass < 3; ++pass) {
    GOST28147_UNROLL
    for (int i = 7; i > 0; i -= 2) {
      b = gost28147_round(table, b, a + key[i]);
      a = gost28147_round(table, a, b + key[i - 1]);
    }
  }
  n1 = b;
  n2 = a;
}

// The imitation (MAC) transform of one block in place: 16 rounds, K0..K7
// twice, every round swapping.
inline void gost28147_imito(const gost28147_table& table, const std::uint32_t key[8],
                            std::uint32_t& n1, std::uint32_t& n2) {
  std::uint32_t a = n1;
  std::uint32_t b = n2;
  for (int pass = 0; pass < 2; ++pass) {
    GOST28147_UNROLL
    for (int i = 0; i < 8; i += 2) {
      b = gost28147_round(table, b, a + key[i]);
      a = gost28147_round(table, a, b + key[i + 1]);
    }
  }
  n1 = a;
  n2 = b;
}
