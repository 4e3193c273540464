#include "core/gost/curve/bn_mont.h"

#include "platform/secure_wipe.h"

bool bn_modulus_init(bn_modulus& mod, const bn256& m) {
  if ((m.w[0] & 1) == 0) return false;
  mod.m = m;
  // Newton's iteration for m^-1 mod 2^64: each step doubles the good bits.
  std::uint64_t inv = m.w[0];  // right to 3 bits for an odd m
  for (int i = 0; i < 5; ++i) inv *= 2 - m.w[0] * inv;
  mod.n0 = 0 - inv;
  // R mod m by doubling 1 256 times, then R^2 by doubling 256 more.
  bn256 x = bn_from_u64(1);
  for (int i = 0; i < 512; ++i) {
    bn256 s, t;
    const std::uint64_t carry = bn_add(s, x, x);
    const std::uint64_t borrow = bn_sub(t, s, m);
    x = (carry || !borrow) ? t : s;
    if (i == 255) mod.one = x;
  }
  mod.r2 = x;
  bn_sub(mod.m_minus_2, m, bn_from_u64(2));
  const std::uint64_t ones = ~std::uint64_t{0};
  if (m.w[1] == ones && m.w[2] == ones && m.w[3] == ones) {
    mod.form = BN_FORM_HIGH_ONES;
  } else if (m.w[1] == 0 && m.w[2] == 0 && m.w[3] == std::uint64_t{1} << 63) {
    mod.form = BN_FORM_TOP_BIT;
  } else {
    mod.form = BN_FORM_GENERIC;
  }
  return true;
}

namespace {

inline void sqr_times(bn256& x, int n, const bn_modulus& mod) {
  for (int i = 0; i < n; ++i) bn_mont_sqr(x, x, mod);
}

// a^(m - 2) for m = 2^256 - c: the exponent starts with a run of at least
// 192 ones, reached by the chain a^(2^k - 1) for k = 1, 2, 4, ..., 64 (x[j]
// holds k = 2^j); the rest of the run by the same powers, then the few low
// bits one by one. About 255 squarings and 16 products instead of the
// window's 64.
void inv_high_ones(bn256& r, const bn256& a, const bn_modulus& mod) {
  bn256 x[7];
  x[0] = a;
  for (int j = 1; j < 7; ++j) {
    x[j] = x[j - 1];
    sqr_times(x[j], 1 << (j - 1), mod);
    bn_mont_mul(x[j], x[j], x[j - 1], mod);
  }
  bn256 acc = x[6];  // 64 ones
  sqr_times(acc, 64, mod);
  bn_mont_mul(acc, acc, x[6], mod);  // 128
  sqr_times(acc, 64, mod);
  bn_mont_mul(acc, acc, x[6], mod);  // 192
  // The rest of the run of ones in the low limb.
  const std::uint64_t low = mod.m_minus_2.w[0];
  int run = 0;
  while (run < 64 && (low >> (63 - run) & 1) != 0) ++run;
  for (int j = 5; j >= 0; --j) {
    if ((run >> j & 1) == 0) continue;
    sqr_times(acc, 1 << j, mod);
    bn_mont_mul(acc, acc, x[j], mod);
  }
  for (int bit = 63 - run; bit >= 0; --bit) {
    bn_mont_sqr(acc, acc, mod);
    if ((low >> bit & 1) != 0) bn_mont_mul(acc, acc, a, mod);
  }
  r = acc;
  platform::secure_wipe(x, sizeof x);
  platform::secure_wipe(&acc, sizeof acc);
}

}  // namespace

void bn_mont_inv(bn256& r, const bn256& a, const bn_modulus& mod) {
  const std::uint64_t ones = ~std::uint64_t{0};
  if (mod.form == BN_FORM_HIGH_ONES &&
      (mod.m_minus_2.w[1] & mod.m_minus_2.w[2] & mod.m_minus_2.w[3]) == ones) {
    inv_high_ones(r, a, mod);
    return;
  }
  // odd[i] = a^(2i+1)
  bn256 odd[8];
  bn256 a2;
  odd[0] = a;
  bn_mont_sqr(a2, a, mod);
  for (int i = 1; i < 8; ++i) bn_mont_mul(odd[i], odd[i - 1], a2, mod);

  bn256 acc = mod.one;
  bool started = false;
  for (int nibble = 63; nibble >= 0; --nibble) {
    unsigned v = static_cast<unsigned>(mod.m_minus_2.w[nibble >> 4] >> ((nibble & 15) * 4)) & 15u;
    if (!started) {
      if (v == 0) continue;
      // The first non-zero nibble: acc = a^v directly.
      int t = 0;
      while ((v & 1) == 0) v >>= 1, ++t;
      acc = odd[v >> 1];
      for (int i = 0; i < t; ++i) bn_mont_sqr(acc, acc, mod);
      started = true;
      continue;
    }
    if (v == 0) {
      for (int i = 0; i < 4; ++i) bn_mont_sqr(acc, acc, mod);
      continue;
    }
    int t = 0;
    while ((v & 1) == 0) v >>= 1, ++t;
    for (int i = 0; i < 4 - t; ++i) bn_mont_sqr(acc, acc, mod);
    bn_mont_mul(acc, acc, odd[v >> 1], mod);
    for (int i = 0; i < t; ++i) bn_mont_sqr(acc, acc, mod);
  }
  r = acc;
  platform::secure_wipe(odd, sizeof odd);
  platform::secure_wipe(&a2, sizeof a2);
  platform::secure_wipe(&acc, sizeof acc);
}

namespace {

// x = x / 2 mod m (m odd, x below m): add m first when x is odd.
inline void half_mod(bn256& x, const bn256& m) {
  std::uint64_t top = 0;
  if (x.w[0] & 1) top = bn_add(x, x, m);
  x.w[0] = x.w[0] >> 1 | x.w[1] << 63;
  x.w[1] = x.w[1] >> 1 | x.w[2] << 63;
  x.w[2] = x.w[2] >> 1 | x.w[3] << 63;
  x.w[3] = x.w[3] >> 1 | top << 63;
}

inline void shift_right(bn256& x, int n) {
  x.w[0] = x.w[0] >> n | x.w[1] << (64 - n);
  x.w[1] = x.w[1] >> n | x.w[2] << (64 - n);
  x.w[2] = x.w[2] >> n | x.w[3] << (64 - n);
  x.w[3] >>= n;
}

inline int trailing_zeros(std::uint64_t v) {  // v != 0
  int n = 0;
  while ((v & 1) == 0) v >>= 1, ++n;
  return n;
}

}  // namespace

void bn_mod_inv_vartime(bn256& r, const bn256& a, const bn_modulus& mod) {
  if (bn_is_zero(a)) {
    r = a;
    return;
  }
  // Invariants: u = x1 a, v = x2 a (mod m); gcd(u, v) = gcd(a, m) = 1.
  bn256 u = a, v = mod.m;
  bn256 x1 = bn_from_u64(1), x2 = bn_from_u64(0);
  const bn256 one = bn_from_u64(1);
  for (;;) {
    while ((u.w[0] & 1) == 0) {
      int n = u.w[0] == 0 ? 63 : trailing_zeros(u.w[0]);
      shift_right(u, n);
      for (int i = 0; i < n; ++i) half_mod(x1, mod.m);
    }
    while ((v.w[0] & 1) == 0) {
      int n = v.w[0] == 0 ? 63 : trailing_zeros(v.w[0]);
      shift_right(v, n);
      for (int i = 0; i < n; ++i) half_mod(x2, mod.m);
    }
    if (bn_equal(u, one)) {
      r = x1;
      return;
    }
    if (bn_equal(v, one)) {
      r = x2;
      return;
    }
    // Both odd and distinct: the difference of the larger and the smaller
    // is even and positive.
    if (bn_less(u, v)) {
      bn_sub(v, v, u);
      bn_mod_sub(x2, x2, x1, mod);
    } else {
      bn_sub(u, u, v);
      bn_mod_sub(x1, x1, x2, mod);
    }
  }
}

void bn_mont_inv_vartime(bn256& r, const bn256& a, const bn_modulus& mod) {
  // a = x R: the plain inverse is x^-1 R^-1, and two products by R^2 (each
  // dividing by R) bring it to x^-1 R.
  bn_mod_inv_vartime(r, a, mod);
  bn_mont_mul(r, r, mod.r2, mod);
  bn_mont_mul(r, r, mod.r2, mod);
}
