// 256-bit unsigned numbers in four 64-bit limbs, least significant first,
// and the limb primitives the modular arithmetic is built from.
//
// The 64x64 -> 128-bit product uses unsigned __int128 where the compiler has
// it (x86-64); elsewhere (the 32-bit build) a portable product from 32-bit
// halves gives the same results. ZARN_EC_PORTABLE forces the portable path so
// that it can be tested natively.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(ZARN_EC_PORTABLE) && defined(__SIZEOF_INT128__)
#define ZARN_EC_INT128 1
#endif

// On x86-64 the carry chains use the add-with-carry instructions directly.
#if !defined(ZARN_EC_PORTABLE) && defined(__x86_64__)
#define ZARN_EC_ADX 1
#include <x86intrin.h>
#endif

struct bn256 {
  std::uint64_t w[4];
};

// a*b + t + c: low half to *lo, high half returned. Cannot overflow.
inline std::uint64_t bn_mac(std::uint64_t a, std::uint64_t b, std::uint64_t t, std::uint64_t c,
                            std::uint64_t* lo) {
#ifdef ZARN_EC_INT128
  const unsigned __int128 x = static_cast<unsigned __int128>(a) * b + t + c;
  *lo = static_cast<std::uint64_t>(x);
  return static_cast<std::uint64_t>(x >> 64);
#else
  const std::uint64_t mask = 0xFFFFFFFFu;
  const std::uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t mid = (p00 >> 32) + (p01 & mask) + (p10 & mask);
  std::uint64_t low = (mid << 32) | (p00 & mask);
  std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  low += t;
  high += low < t;
  low += c;
  high += low < c;
  *lo = low;
  return high;
#endif
}

// a + b + carry (carry 0 or 1); the carry out is returned.
inline std::uint64_t bn_adc(std::uint64_t a, std::uint64_t b, std::uint64_t carry,
                            std::uint64_t* out) {
#ifdef ZARN_EC_ADX
  unsigned long long r;
  const unsigned char c = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &r);
  *out = r;
  return c;
#else
  const std::uint64_t s = a + b;
  const std::uint64_t c1 = s < a;
  const std::uint64_t r = s + carry;
  *out = r;
  return c1 | (r < s);
#endif
}

// a - b - borrow (borrow 0 or 1); the borrow out is returned.
inline std::uint64_t bn_sbb(std::uint64_t a, std::uint64_t b, std::uint64_t borrow,
                            std::uint64_t* out) {
#ifdef ZARN_EC_ADX
  unsigned long long r;
  const unsigned char c = _subborrow_u64(static_cast<unsigned char>(borrow), a, b, &r);
  *out = r;
  return c;
#else
  const std::uint64_t d = a - b;
  const std::uint64_t b1 = a < b;
  *out = d - borrow;
  return b1 | (d < borrow);
#endif
}

// r = a + b; carry out returned. r may alias a or b.
inline std::uint64_t bn_add(bn256& r, const bn256& a, const bn256& b) {
  std::uint64_t c = 0;
  for (int i = 0; i < 4; ++i) c = bn_adc(a.w[i], b.w[i], c, &r.w[i]);
  return c;
}

// r = a - b; borrow out returned. r may alias a or b.
inline std::uint64_t bn_sub(bn256& r, const bn256& a, const bn256& b) {
  std::uint64_t c = 0;
  for (int i = 0; i < 4; ++i) c = bn_sbb(a.w[i], b.w[i], c, &r.w[i]);
  return c;
}

inline bool bn_is_zero(const bn256& a) { return (a.w[0] | a.w[1] | a.w[2] | a.w[3]) == 0; }

inline bool bn_equal(const bn256& a, const bn256& b) {
  return ((a.w[0] ^ b.w[0]) | (a.w[1] ^ b.w[1]) | (a.w[2] ^ b.w[2]) | (a.w[3] ^ b.w[3])) == 0;
}

// a < b
inline bool bn_less(const bn256& a, const bn256& b) {
  bn256 t;
  return bn_sub(t, a, b) != 0;
}

// All ones when a is zero, else zero; without a branch.
inline std::uint64_t bn_zero_mask(const bn256& a) {
  const std::uint64_t v = a.w[0] | a.w[1] | a.w[2] | a.w[3];
  return ((v | (0 - v)) >> 63) - 1;
}

// All ones when a < b, else zero; without a branch.
inline std::uint64_t bn_less_mask(const bn256& a, const bn256& b) {
  bn256 t;
  return 0 - bn_sub(t, a, b);
}

// r = mask ? a : b, mask all ones or zero; without a branch.
inline void bn_select(bn256& r, std::uint64_t mask, const bn256& a, const bn256& b) {
  for (int i = 0; i < 4; ++i) r.w[i] = (a.w[i] & mask) | (b.w[i] & ~mask);
}

inline bn256 bn_from_u64(std::uint64_t v) { return bn256{{v, 0, 0, 0}}; }

// 32 bytes little-endian <-> number, byte by byte.
inline void bn_from_bytes(bn256& r, const std::uint8_t bytes[32]) {
  for (int i = 0; i < 4; ++i) {
    std::uint64_t v = 0;
    for (int j = 7; j >= 0; --j) v = v << 8 | bytes[8 * i + j];
    r.w[i] = v;
  }
}

inline void bn_to_bytes(std::uint8_t bytes[32], const bn256& a) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) bytes[8 * i + j] = static_cast<std::uint8_t>(a.w[i] >> (8 * j));
}

// Bit i of a (0 = least significant), i in 0..255; 0 beyond.
inline unsigned bn_bit(const bn256& a, int i) {
  return i < 256 ? static_cast<unsigned>(a.w[i >> 6] >> (i & 63)) & 1u : 0u;
}
