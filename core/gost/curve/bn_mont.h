// Arithmetic modulo an odd 256-bit m in Montgomery form (R = 2^256): the
// field of a curve (m = p) and the scalars of its group (m = q).
//
// Every function takes operands already below m and returns results below
// m. Results may alias operands.
#pragma once

#include "core/gost/curve/bn_256.h"
#include "core/gost/curve/bn_mont_x64.h"

// A modulus with the constants Montgomery arithmetic needs.
struct bn_modulus {
  bn256 m;
  bn256 r2;         // R^2 mod m
  bn256 one;        // R mod m: 1 in Montgomery form
  bn256 m_minus_2;  // the inversion exponent
  std::uint64_t n0;  // -m^-1 mod 2^64
  // The shape of m, for a shorter reduction (products by its limbs become
  // shifts and subtractions): BN_FORM_GENERIC, or
  // BN_FORM_HIGH_ONES   m = 2^256 - c, limbs 1..3 all ones (curve A's p),
  // BN_FORM_TOP_BIT     m = 2^255 + c, limbs 1..2 zero, limb 3 = 2^63 (curve B's p).
  std::uint32_t form;
};

#ifdef ZARN_EC_X64_ASM
static_assert(offsetof(bn_modulus, m) == 0 && offsetof(bn_modulus, n0) == BN_MONT_N0_OFFSET,
              "the assembly product finds n0 beside m");
#endif

constexpr std::uint32_t BN_FORM_GENERIC = 0;
constexpr std::uint32_t BN_FORM_HIGH_ONES = 1;
constexpr std::uint32_t BN_FORM_TOP_BIT = 2;

// u * m_j + t + c for the limbs the special forms know: all ones, zero, 2^63.
inline std::uint64_t bn_mac_ones(std::uint64_t u, std::uint64_t t, std::uint64_t c, std::uint64_t* lo) {
  // u (2^64 - 1) + t + c = u 2^64 + (t + c - u)
  std::uint64_t s;
  const std::uint64_t carry = bn_adc(t, c, 0, &s);
  const std::uint64_t borrow = bn_sbb(s, u, 0, lo);
  return u + carry - borrow;
}
inline std::uint64_t bn_mac_zero(std::uint64_t t, std::uint64_t c, std::uint64_t* lo) {
  return bn_adc(t, c, 0, lo);
}
inline std::uint64_t bn_mac_top(std::uint64_t u, std::uint64_t t, std::uint64_t c, std::uint64_t* lo) {
  // u 2^63 + t + c
  std::uint64_t s;
  const std::uint64_t carry1 = bn_adc(t, c, 0, &s);
  const std::uint64_t carry2 = bn_adc(s, u << 63, 0, lo);
  return (u >> 1) + carry1 + carry2;
}

// Computes r2, one, m_minus_2 and n0 for an odd m (for curves given at run
// time; the built-in curves keep them precomputed). False for an even m.
bool bn_modulus_init(bn_modulus& mod, const bn256& m);

// r = a * b / R mod m (the 4x4-limb product with word-wise reduction and a
// final conditional subtraction). a may be any number below 2^256 when b < m.
template <std::uint32_t Form>
inline void bn_mont_mul_form(bn256& r, const bn256& a, const bn256& b, const bn_modulus& mod) {
  std::uint64_t t0 = 0, t1 = 0, t2 = 0, t3 = 0, t4 = 0;
  const std::uint64_t* m = mod.m.w;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t ai = a.w[i];
    std::uint64_t c;
    c = bn_mac(ai, b.w[0], t0, 0, &t0);
    c = bn_mac(ai, b.w[1], t1, c, &t1);
    c = bn_mac(ai, b.w[2], t2, c, &t2);
    c = bn_mac(ai, b.w[3], t3, c, &t3);
    std::uint64_t t5 = bn_adc(t4, c, 0, &t4);
    const std::uint64_t u = t0 * mod.n0;
    std::uint64_t drop;
    c = bn_mac(u, m[0], t0, 0, &drop);
    if (Form == BN_FORM_HIGH_ONES) {
      c = bn_mac_ones(u, t1, c, &t0);
      c = bn_mac_ones(u, t2, c, &t1);
      c = bn_mac_ones(u, t3, c, &t2);
    } else if (Form == BN_FORM_TOP_BIT) {
      c = bn_mac_zero(t1, c, &t0);
      c = bn_mac_zero(t2, c, &t1);
      c = bn_mac_top(u, t3, c, &t2);
    } else {
      c = bn_mac(u, m[1], t1, c, &t0);
      c = bn_mac(u, m[2], t2, c, &t1);
      c = bn_mac(u, m[3], t3, c, &t2);
    }
    t5 += bn_adc(t4, c, 0, &t3);
    t4 = t5;
  }
  // t < 2m: subtract m once when t >= m.
  bn256 s;
  std::uint64_t borrow = bn_sbb(t0, m[0], 0, &s.w[0]);
  borrow = bn_sbb(t1, m[1], borrow, &s.w[1]);
  borrow = bn_sbb(t2, m[2], borrow, &s.w[2]);
  borrow = bn_sbb(t3, m[3], borrow, &s.w[3]);
  borrow = bn_sbb(t4, 0, borrow, &t4);
  const bn256 t{{t0, t1, t2, t3}};
  bn_select(r, 0 - borrow, t, s);
}

#ifdef ZARN_EC_X64_ASM
// The assembly product with the reduction for the modulus' shape.
inline void bn_mont_mul_asm(bn256& r, const bn256& a, const bn256& b, const bn_modulus& mod) {
  switch (mod.form) {
    case BN_FORM_HIGH_ONES:
      bn_mont_mul_high_ones_x64(r.w, a.w, b.w, mod.m.w);
      break;
    case BN_FORM_TOP_BIT:
      bn_mont_mul_top_bit_x64(r.w, a.w, b.w, mod.m.w);
      break;
    default:
      bn_mont_mul_x64(r.w, a.w, b.w, mod.m.w);
      break;
  }
}
#endif

// With a 64-bit multiply instruction in C, curve A's form reduces faster
// through the generic path (one multiply beats the add-subtract chain of
// bn_mac_ones); the portable product makes the special path worth it.
inline void bn_mont_mul(bn256& r, const bn256& a, const bn256& b, const bn_modulus& mod) {
#ifdef ZARN_EC_X64_ASM
  bn_mont_mul_asm(r, a, b, mod);
  return;
#endif
  switch (mod.form) {
#ifndef ZARN_EC_INT128
    case BN_FORM_HIGH_ONES:
      bn_mont_mul_form<BN_FORM_HIGH_ONES>(r, a, b, mod);
      break;
#endif
    case BN_FORM_TOP_BIT:
      bn_mont_mul_form<BN_FORM_TOP_BIT>(r, a, b, mod);
      break;
    default:
      bn_mont_mul_form<BN_FORM_GENERIC>(r, a, b, mod);
      break;
  }
}

// r = t / R mod m for a 512-bit t < m R (t[0] least significant): four
// word-wise reduction steps, then one conditional subtraction.
template <std::uint32_t Form>
inline void bn_mont_reduce_form(bn256& r, std::uint64_t t[8], const bn_modulus& mod) {
  const std::uint64_t* m = mod.m.w;
  std::uint64_t top = 0;  // the carry above t[i + 4] between steps
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t u = t[i] * mod.n0;
    std::uint64_t drop;
    std::uint64_t c = bn_mac(u, m[0], t[i], 0, &drop);
    if (Form == BN_FORM_HIGH_ONES) {
      c = bn_mac_ones(u, t[i + 1], c, &t[i + 1]);
      c = bn_mac_ones(u, t[i + 2], c, &t[i + 2]);
      c = bn_mac_ones(u, t[i + 3], c, &t[i + 3]);
    } else if (Form == BN_FORM_TOP_BIT) {
      c = bn_mac_zero(t[i + 1], c, &t[i + 1]);
      c = bn_mac_zero(t[i + 2], c, &t[i + 2]);
      c = bn_mac_top(u, t[i + 3], c, &t[i + 3]);
    } else {
      c = bn_mac(u, m[1], t[i + 1], c, &t[i + 1]);
      c = bn_mac(u, m[2], t[i + 2], c, &t[i + 2]);
      c = bn_mac(u, m[3], t[i + 3], c, &t[i + 3]);
    }
    top = bn_adc(t[i + 4], c, top, &t[i + 4]);
  }
  // The result t[4..7] + top 2^256 is below 2m.
  bn256 s;
  std::uint64_t borrow = bn_sbb(t[4], m[0], 0, &s.w[0]);
  borrow = bn_sbb(t[5], m[1], borrow, &s.w[1]);
  borrow = bn_sbb(t[6], m[2], borrow, &s.w[2]);
  borrow = bn_sbb(t[7], m[3], borrow, &s.w[3]);
  std::uint64_t high;
  borrow = bn_sbb(top, 0, borrow, &high);
  const bn256 v{{t[4], t[5], t[6], t[7]}};
  bn_select(r, 0 - borrow, v, s);
}

// r = a^2 / R mod m: the square from its six cross products (doubled) and
// four diagonal ones, then the reduction. a below m.
template <std::uint32_t Form>
inline void bn_mont_sqr_form(bn256& r, const bn256& a, const bn_modulus& mod) {
  const std::uint64_t a0 = a.w[0], a1 = a.w[1], a2 = a.w[2], a3 = a.w[3];
  std::uint64_t t[8];
  std::uint64_t c;
  // The cross products a_i a_j, i < j, at t[1..6].
  c = bn_mac(a0, a1, 0, 0, &t[1]);
  c = bn_mac(a0, a2, 0, c, &t[2]);
  t[4] = bn_mac(a0, a3, 0, c, &t[3]);
  c = bn_mac(a1, a2, t[3], 0, &t[3]);
  t[5] = bn_mac(a1, a3, t[4], c, &t[4]);
  t[6] = bn_mac(a2, a3, t[5], 0, &t[5]);
  // Doubled.
  t[7] = t[6] >> 63;
  t[6] = t[6] << 1 | t[5] >> 63;
  t[5] = t[5] << 1 | t[4] >> 63;
  t[4] = t[4] << 1 | t[3] >> 63;
  t[3] = t[3] << 1 | t[2] >> 63;
  t[2] = t[2] << 1 | t[1] >> 63;
  t[1] = t[1] << 1;
  // Plus the squares a_i^2 at t[2i].
  std::uint64_t lo, hi;
  hi = bn_mac(a0, a0, 0, 0, &t[0]);
  c = bn_adc(t[1], hi, 0, &t[1]);
  hi = bn_mac(a1, a1, 0, 0, &lo);
  c = bn_adc(t[2], lo, c, &t[2]);
  c = bn_adc(t[3], hi, c, &t[3]);
  hi = bn_mac(a2, a2, 0, 0, &lo);
  c = bn_adc(t[4], lo, c, &t[4]);
  c = bn_adc(t[5], hi, c, &t[5]);
  hi = bn_mac(a3, a3, 0, 0, &lo);
  c = bn_adc(t[6], lo, c, &t[6]);
  bn_adc(t[7], hi, c, &t[7]);
  bn_mont_reduce_form<Form>(r, t, mod);
}

inline void bn_mont_sqr(bn256& r, const bn256& a, const bn_modulus& mod) {
#ifdef ZARN_EC_X64_ASM
  switch (mod.form) {
    case BN_FORM_HIGH_ONES:
      bn_mont_sqr_high_ones_x64(r.w, a.w, mod.m.w);
      break;
    case BN_FORM_TOP_BIT:
      bn_mont_sqr_top_bit_x64(r.w, a.w, mod.m.w);
      break;
    default:
      bn_mont_sqr_x64(r.w, a.w, mod.m.w);
      break;
  }
  return;
#endif
  switch (mod.form) {
#ifndef ZARN_EC_INT128
    case BN_FORM_HIGH_ONES:
      bn_mont_sqr_form<BN_FORM_HIGH_ONES>(r, a, mod);
      break;
#endif
    case BN_FORM_TOP_BIT:
      bn_mont_sqr_form<BN_FORM_TOP_BIT>(r, a, mod);
      break;
    default:
      bn_mont_sqr_form<BN_FORM_GENERIC>(r, a, mod);
      break;
  }
}

// r = a + b mod m.
inline void bn_mod_add(bn256& r, const bn256& a, const bn256& b, const bn_modulus& mod) {
#ifdef ZARN_EC_X64_ASM
  bn_mod_add_x64(r.w, a.w, b.w, mod.m.w);
  return;
#endif
  bn256 s, t;
  const std::uint64_t carry = bn_add(s, a, b);
  const std::uint64_t borrow = bn_sub(t, s, mod.m);
  // Keep s only when it did not overflow and is below m.
  bn_select(r, 0 - (borrow & (carry ^ 1)), s, t);
}

// r = a - b mod m: m masked by the borrow added back, without a branch.
inline void bn_mod_sub(bn256& r, const bn256& a, const bn256& b, const bn_modulus& mod) {
#ifdef ZARN_EC_X64_ASM
  bn_mod_sub_x64(r.w, a.w, b.w, mod.m.w);
  return;
#endif
  bn256 d;
  const std::uint64_t mask = 0 - bn_sub(d, a, b);
  std::uint64_t c = bn_adc(d.w[0], mod.m.w[0] & mask, 0, &r.w[0]);
  c = bn_adc(d.w[1], mod.m.w[1] & mask, c, &r.w[1]);
  c = bn_adc(d.w[2], mod.m.w[2] & mask, c, &r.w[2]);
  bn_adc(d.w[3], mod.m.w[3] & mask, c, &r.w[3]);
}

// r = 2a mod m: a shift in place of the addition.
inline void bn_mod_dbl(bn256& r, const bn256& a, const bn_modulus& mod) {
#ifdef ZARN_EC_X64_ASM
  bn_mod_add_x64(r.w, a.w, a.w, mod.m.w);
  return;
#endif
  const std::uint64_t carry = a.w[3] >> 63;
  const bn256 s{{a.w[0] << 1, a.w[1] << 1 | a.w[0] >> 63, a.w[2] << 1 | a.w[1] >> 63,
                 a.w[3] << 1 | a.w[2] >> 63}};
  bn256 t;
  const std::uint64_t borrow = bn_sub(t, s, mod.m);
  bn_select(r, 0 - (borrow & (carry ^ 1)), s, t);
}

// r = -a mod m.
inline void bn_mod_neg(bn256& r, const bn256& a, const bn_modulus& mod) {
  const bn256 zero{{0, 0, 0, 0}};
  bn_mod_sub(r, zero, a, mod);
}

// Into and out of Montgomery form.
inline void bn_to_mont(bn256& r, const bn256& a, const bn_modulus& mod) { bn_mont_mul(r, a, mod.r2, mod); }
inline void bn_from_mont(bn256& r, const bn256& a, const bn_modulus& mod) {
  const bn256 one{{1, 0, 0, 0}};
  bn_mont_mul(r, a, one, mod);
}

// a mod m for any a below 2^256, when m > 2^255 (one conditional subtraction).
inline void bn_reduce_once(bn256& r, const bn256& a, const bn_modulus& mod) {
  bn256 t;
  const std::uint64_t borrow = bn_sub(t, a, mod.m);
  bn_select(r, 0 - borrow, a, t);
}

// r = a^-1 in Montgomery form (a in Montgomery form; 0 gives 0), by
// exponentiation to m - 2 with a 4-bit window over the odd powers.
void bn_mont_inv(bn256& r, const bn256& a, const bn_modulus& mod);

// r = a^-1 mod m for a plain (not Montgomery) a below m (0 gives 0), by the
// binary extended Euclidean algorithm. Its running time depends on a: for
// public values only (verification).
void bn_mod_inv_vartime(bn256& r, const bn256& a, const bn_modulus& mod);

// r = a^-1 in Montgomery form for a in Montgomery form (0 gives 0), like
// bn_mont_inv but through bn_mod_inv_vartime: for public values only.
void bn_mont_inv_vartime(bn256& r, const bn256& a, const bn_modulus& mod);
