/*
 * Does point arithmetic on Montgomery-form coordinates and builds three scalar multiplications on
 * it. Points are worked on in Jacobian form, where (X, Y, Z) stands for (X/Z^2, Y/Z^3) and Z = 0
 * is infinity. ec_mul_base and ec_mul recode a secret scalar into signed digits and go through
 * masked lookups and the branch-free additions; ec_mul_double takes public scalars and uses the
 * branching ones. ec_base_tables_build fills the two tables of multiples of G, whose layout must
 * match the digits that the recoding functions produce.
 */
#include "core/gost/curve/ec_point.h"

#include "core/gost/curve/ec_secret.h"
#include "platform/secure_wipe.h"

namespace {

// Gives (1, 1, 0) in Montgomery form. The zero Z alone marks infinity, so the tests here look at
// nothing else.
inline void set_infinity(ec_jacobian& r, const ec_curve& curve) {
  r.x = curve.p.one;
  r.y = curve.p.one;
  r.z = bn256{{0, 0, 0, 0}};
}

inline bool is_infinity(const ec_jacobian& a) { return bn_is_zero(a.z); }

// All-ones when a == b, else zero; without a branch.
inline std::uint64_t mask_equal(std::uint32_t a, std::uint32_t b) {
  // d | -d has its top bit set for any non-zero d, so the shift gives 1 when the inputs differ.
  // The xor flips that, and 0 - 1 widens it to all ones.
  const std::uint32_t d = a ^ b;
  return 0 - static_cast<std::uint64_t>(((d | (0u - d)) >> 31) ^ 1u);
}

// Signed digits of k in windows of EC_COMB_WIDTH bits, least significant
// first, each in -(2^(w-1) - 1)..2^(w-1), with k = sum digit[i] * 2^(w i).
void recode_signed(std::int8_t digits[EC_COMB_WINDOWS], const bn256& k) {
  // With 6-bit windows, k = 100 splits into 36 and 1. 36 is above 32, so it becomes 36 - 64 = -28
  // with a carry, and the next digit is 1 + 1 = 2: 2 * 64 - 28 = 100. Signed digits halve the
  // table, as a negative one only needs y negated.
  std::uint32_t carry = 0;
  for (int i = 0; i < EC_COMB_WINDOWS; ++i) {
    std::uint32_t v = 0;
    for (int j = EC_COMB_WIDTH - 1; j >= 0; --j) v = v << 1 | bn_bit(k, EC_COMB_WIDTH * i + j);
    v += carry;
    // v is at most 64, so 32 - v wraps and sets the top bit exactly when v > 32. v = 32 stays 32,
    // and v = 64 becomes digit 0 with a carry.
    const std::uint32_t over = (static_cast<std::uint32_t>(EC_COMB_ENTRIES) - v) >> 31;  // v > half
    digits[i] = static_cast<std::int8_t>(static_cast<std::int32_t>(v) -
                                         static_cast<std::int32_t>(over << EC_COMB_WIDTH));
    // A carry out of the last window is dropped, so the windows must reach far enough above the
    // top bit of k for it to be 0 there.
    carry = over;
  }
}

// Splits a signed digit into its magnitude and a negation mask, branch-free.
inline void digit_parts(std::int8_t digit, std::uint32_t* magnitude, std::uint64_t* negative) {
  const std::uint32_t d = static_cast<std::uint32_t>(static_cast<std::int32_t>(digit));
  // For -28 the sign is 1: inverting the bits gives 27 and adding 1 gives 28. For a digit of 0 or
  // more both steps change nothing.
  const std::uint32_t sign = d >> 31;
  *magnitude = (d ^ (0u - sign)) + sign;
  *negative = 0 - static_cast<std::uint64_t>(sign);
}

inline void cond_negate_y(bn256& y, std::uint64_t mask, const ec_curve& curve) {
  // The negative is computed whatever the sign and then picked by mask, so the work done does not
  // reveal the digit. Negating y alone is enough for affine and Jacobian points alike.
  bn256 n;
  bn_mod_neg(n, y, curve.p);
  bn_select(y, mask, n, y);
}

inline void select_point(ec_jacobian& r, std::uint64_t mask, const ec_jacobian& a) {
  bn_select(r.x, mask, a.x, r.x);
  bn_select(r.y, mask, a.y, r.y);
  bn_select(r.z, mask, a.z, r.z);
}

// entry = row[magnitude - 1] (zero for magnitude 0), reading every entry of
// the row: the accumulators stay in registers, apart from the table.
inline void lookup_affine(ec_affine& entry, const ec_affine row[EC_COMB_ENTRIES], std::uint32_t magnitude) {
  // Magnitude 0 matches no entry and leaves (0, 0), which does not stand for infinity; ec_mul_base
  // has to discard the sum made from it.
  std::uint64_t acc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (std::uint32_t j = 0; j < EC_COMB_ENTRIES; ++j) {
    const std::uint64_t take = mask_equal(j + 1, magnitude);
    for (int l = 0; l < 4; ++l) {
      acc[l] |= row[j].x.w[l] & take;
      acc[4 + l] |= row[j].y.w[l] & take;
    }
  }
  for (int l = 0; l < 4; ++l) {
    entry.x.w[l] = acc[l];
    entry.y.w[l] = acc[4 + l];
  }
}

// Width-w NAF of k: digits (odd or zero, |d| < 2^(w-1)), least significant
// first; returns the number of digits (at most 257).
int recode_naf(std::int8_t digits[257], const bn256& k, int w) {
  // The fifth word holds the carry when a negative digit is subtracted from a value close to
  // 2^256, which is how a 257th digit can arise.
  std::uint64_t v[5] = {k.w[0], k.w[1], k.w[2], k.w[3], 0};
  const std::int32_t window = 1 << w, half = window >> 1;
  int n = 0;
  while ((v[0] | v[1] | v[2] | v[3] | v[4]) != 0) {
    std::int32_t d = 0;
    // For w = 5 and k = 31 the low bits are 31, not below 16, so d = -1 and v becomes 32; the
    // digits are -1, 0, 0, 0, 0, 1. Taking d away clears the low w bits, so at least w - 1 zeros
    // separate two non-zero digits.
    if (v[0] & 1) {
      d = static_cast<std::int32_t>(v[0] & static_cast<std::uint64_t>(window - 1));
      if (d >= half) d -= window;
      // v -= d
      if (d > 0) {
        std::uint64_t borrow = bn_sbb(v[0], static_cast<std::uint64_t>(d), 0, &v[0]);
        for (int i = 1; i < 5; ++i) borrow = bn_sbb(v[i], 0, borrow, &v[i]);
      } else {
        std::uint64_t carry = bn_adc(v[0], static_cast<std::uint64_t>(-d), 0, &v[0]);
        for (int i = 1; i < 5; ++i) carry = bn_adc(v[i], 0, carry, &v[i]);
      }
    }
    digits[n++] = static_cast<std::int8_t>(d);
    for (int i = 0; i < 4; ++i) v[i] = v[i] >> 1 | v[i + 1] << 63;
    v[4] >>= 1;
  }
  return n;
}

// Converts n Jacobian points (none at infinity) to affine with one inversion
// (variable time when Vartime: for public points only).
template <bool Vartime = false>
void batch_to_affine(ec_affine* out, const ec_jacobian* in, int n, const ec_curve& curve) {
  // prefix[i] is the product of the Z values 0..i, so n must be in 1..EC_ODD_ENTRIES. A single
  // zero Z would make the whole product 0 and spoil every output.
  bn256 prefix[EC_ODD_ENTRIES];
  prefix[0] = in[0].z;
  for (int i = 1; i < n; ++i) bn_mont_mul(prefix[i], prefix[i - 1], in[i].z, curve.p);
  bn256 inv;
  if (Vartime) {
    bn_mont_inv_vartime(inv, prefix[n - 1], curve.p);
  } else {
    bn_mont_inv(inv, prefix[n - 1], curve.p);
  }
  // Each round starts with inv as the inverse of z0 * ... * zi. For n = 3, 1/(z0 z1 z2) times z0
  // z1 gives 1/z2, and times z2 leaves 1/(z0 z1) for the next round, so zi must be taken before
  // inv is updated.
  for (int i = n - 1; i >= 0; --i) {
    bn256 zi, zi2;
    if (i > 0) {
      bn_mont_mul(zi, inv, prefix[i - 1], curve.p);
      bn_mont_mul(inv, inv, in[i].z, curve.p);
    } else {
      zi = inv;
    }
    bn_mont_sqr(zi2, zi, curve.p);
    bn_mont_mul(out[i].x, in[i].x, zi2, curve.p);
    bn_mont_mul(zi2, zi2, zi, curve.p);
    bn_mont_mul(out[i].y, in[i].y, zi2, curve.p);
  }
}


// r = a + b for an affine b without a branch, for points that depend on a
// secret. a at infinity gives b; a = -b gives the point at infinity (the
// formula's Z is then 0). a = b gives 2a only when `complete` is set (a
// public choice: the caller knows at which additions that case can occur),
// at the cost of one doubling more.
void add_affine_secret(ec_jacobian& r, const ec_jacobian& a, const ec_affine& b, bool complete,
                       const ec_curve& curve) {
  const bn_modulus& p = curve.p;
  bn256 z1z1, u2, s2, h, rr, hh, i, j, v;
  ec_jacobian sum;
  // u2 and s2 are b's coordinates scaled by Z^2 and Z^3 of a, which lets them be compared with a.x
  // and a.y without an inversion.
  bn_mont_sqr(z1z1, a.z, p);
  bn_mont_mul(u2, b.x, z1z1, p);
  bn_mont_mul(s2, b.y, a.z, p);
  bn_mont_mul(s2, s2, z1z1, p);
  bn_mod_sub(h, u2, a.x, p);
  bn_mod_sub(rr, s2, a.y, p);
  const std::uint64_t a_infinite = bn_zero_mask(a.z);
  // With a at infinity, Z = 0 makes u2 and s2 zero and the comparison means nothing, so that case
  // is masked out and left to the selection of b.
  const std::uint64_t same = bn_zero_mask(h) & bn_zero_mask(rr) & ~a_infinite;
  bn_mont_sqr(hh, h, p);
  bn_mod_dbl(i, hh, p);
  bn_mod_dbl(i, i, p);
  bn_mont_mul(j, h, i, p);
  bn_mod_dbl(rr, rr, p);
  bn_mont_mul(v, a.x, i, p);
  bn_mont_sqr(sum.x, rr, p);
  bn_mod_sub(sum.x, sum.x, j, p);
  bn_mod_sub(sum.x, sum.x, v, p);
  bn_mod_sub(sum.x, sum.x, v, p);
  bn_mod_sub(sum.y, v, sum.x, p);
  bn_mont_mul(sum.y, sum.y, rr, p);
  bn_mont_mul(j, j, a.y, p);
  bn_mod_dbl(j, j, p);
  bn_mod_sub(sum.y, sum.y, j, p);
  // (Z + h)^2 - Z^2 - h^2 = 2 Z h, a squaring in place of a multiplication. h = 0 gives Z = 0,
  // which is right for a = -b but not for a = b.
  bn_mod_add(sum.z, a.z, h, p);
  bn_mont_sqr(sum.z, sum.z, p);
  bn_mod_sub(sum.z, sum.z, z1z1, p);
  bn_mod_sub(sum.z, sum.z, hh, p);
  // The branch is on the caller's flag, not on the points: the doubling is computed even when it
  // is not needed and the mask decides whether it counts.
  if (complete) {
    ec_jacobian twice;
    ec_point_double(twice, a, curve);
    select_point(sum, same, twice);
  }
  const ec_jacobian lifted{b.x, b.y, p.one};
  select_point(sum, a_infinite, lifted);
  r = sum;
}

// r = a + b for Jacobian points without a branch, as add_affine_secret; b is
// never the point at infinity.
void add_secret(ec_jacobian& r, const ec_jacobian& a, const ec_jacobian& b, bool complete,
                const ec_curve& curve) {
  const bn_modulus& p = curve.p;
  bn256 z1z1, z2z2, u1, u2, s1, s2, h, rr, i, j, v;
  ec_jacobian sum;
  // Each point is scaled by the other's Z, so that u1, u2 and s1, s2 are x and y over common
  // denominators.
  bn_mont_sqr(z1z1, a.z, p);
  bn_mont_sqr(z2z2, b.z, p);
  bn_mont_mul(u1, a.x, z2z2, p);
  bn_mont_mul(u2, b.x, z1z1, p);
  bn_mont_mul(s1, a.y, b.z, p);
  bn_mont_mul(s1, s1, z2z2, p);
  bn_mont_mul(s2, b.y, a.z, p);
  bn_mont_mul(s2, s2, z1z1, p);
  bn_mod_sub(h, u2, u1, p);
  bn_mod_sub(rr, s2, s1, p);
  const std::uint64_t a_infinite = bn_zero_mask(a.z);
  const std::uint64_t same = bn_zero_mask(h) & bn_zero_mask(rr) & ~a_infinite;
  bn_mod_dbl(i, h, p);
  bn_mont_sqr(i, i, p);
  bn_mont_mul(j, h, i, p);
  bn_mod_dbl(rr, rr, p);
  bn_mont_mul(v, u1, i, p);
  bn_mont_sqr(sum.x, rr, p);
  bn_mod_sub(sum.x, sum.x, j, p);
  bn_mod_sub(sum.x, sum.x, v, p);
  bn_mod_sub(sum.x, sum.x, v, p);
  bn_mod_sub(sum.y, v, sum.x, p);
  bn_mont_mul(sum.y, sum.y, rr, p);
  bn_mont_mul(s1, s1, j, p);
  bn_mod_dbl(s1, s1, p);
  bn_mod_sub(sum.y, sum.y, s1, p);
  bn_mod_add(sum.z, a.z, b.z, p);
  bn_mont_sqr(sum.z, sum.z, p);
  bn_mod_sub(sum.z, sum.z, z1z1, p);
  bn_mod_sub(sum.z, sum.z, z2z2, p);
  // Makes Z = 2 * a.z * b.z * h, so equal x gives infinity here too.
  bn_mont_mul(sum.z, sum.z, h, p);
  if (complete) {
    ec_jacobian twice;
    ec_point_double(twice, a, curve);
    select_point(sum, same, twice);
  }
  select_point(sum, a_infinite, b);
  r = sum;
}

}  // namespace

void ec_point_double(ec_jacobian& r, const ec_jacobian& a, const ec_curve& curve) {
  const bn_modulus& p = curve.p;
  bn256 t1, t2, t3, x3, y3, z3;
  // Both branches compute the same doubling. For a = -3 the term 3X^2 + aZ^4 factors into 3(X -
  // Z^2)(X + Z^2), which takes fewer multiplications. Each ends with Z = 2YZ, so infinity stays at
  // infinity and a point with Y = 0 doubles to it without a special case.
  if (curve.a_is_minus_3) {
    bn256 delta, gamma, beta, alpha;
    bn_mont_sqr(delta, a.z, p);
    bn_mont_sqr(gamma, a.y, p);
    bn_mont_mul(beta, a.x, gamma, p);
    bn_mod_sub(t1, a.x, delta, p);
    bn_mod_add(t2, a.x, delta, p);
    bn_mont_mul(t1, t1, t2, p);
    bn_mod_dbl(alpha, t1, p);
    bn_mod_add(alpha, alpha, t1, p);  // 3(X - delta)(X + delta)
    bn_mont_sqr(x3, alpha, p);
    bn_mod_dbl(t3, beta, p);
    bn_mod_dbl(t3, t3, p);  // 4 beta
    bn_mod_dbl(t2, t3, p);  // 8 beta
    bn_mod_sub(x3, x3, t2, p);
    bn_mod_add(z3, a.y, a.z, p);
    bn_mont_sqr(z3, z3, p);
    bn_mod_sub(z3, z3, gamma, p);
    bn_mod_sub(z3, z3, delta, p);
    bn_mod_sub(t3, t3, x3, p);
    bn_mont_mul(y3, alpha, t3, p);
    // gamma turns from Y^2 into Y^4 here, so z3, which needs Y^2, must be finished first.
    bn_mont_sqr(gamma, gamma, p);
    bn_mod_dbl(gamma, gamma, p);
    bn_mod_dbl(gamma, gamma, p);
    bn_mod_dbl(gamma, gamma, p);  // 8 gamma^2
    bn_mod_sub(y3, y3, gamma, p);
  } else {
    bn256 xx, yy, yyyy, zz, s, m;
    bn_mont_sqr(xx, a.x, p);
    bn_mont_sqr(yy, a.y, p);
    bn_mont_sqr(yyyy, yy, p);
    bn_mont_sqr(zz, a.z, p);
    // Builds s = 2((X + Y^2)^2 - X^2 - Y^4) = 4XY^2 with a squaring instead of a multiplication.
    bn_mod_add(s, a.x, yy, p);
    bn_mont_sqr(s, s, p);
    bn_mod_sub(s, s, xx, p);
    bn_mod_sub(s, s, yyyy, p);
    bn_mod_dbl(s, s, p);
    // m becomes 3X^2 + aZ^4, the numerator of the tangent's slope.
    bn_mod_dbl(m, xx, p);
    bn_mod_add(m, m, xx, p);
    bn_mont_sqr(t1, zz, p);
    bn_mont_mul(t1, t1, curve.a, p);
    bn_mod_add(m, m, t1, p);
    bn_mont_sqr(x3, m, p);
    bn_mod_dbl(t1, s, p);
    bn_mod_sub(x3, x3, t1, p);
    bn_mod_sub(t1, s, x3, p);
    bn_mont_mul(y3, m, t1, p);
    bn_mod_dbl(yyyy, yyyy, p);
    bn_mod_dbl(yyyy, yyyy, p);
    bn_mod_dbl(yyyy, yyyy, p);
    bn_mod_sub(y3, y3, yyyy, p);
    bn_mod_add(z3, a.y, a.z, p);
    bn_mont_sqr(z3, z3, p);
    bn_mod_sub(z3, z3, yy, p);
    bn_mod_sub(z3, z3, zz, p);
  }
  // Written last so that r may be the same object as a, as in the repeated doublings of acc.
  r.x = x3;
  r.y = y3;
  r.z = z3;
}

void ec_point_add(ec_jacobian& r, const ec_jacobian& a, const ec_jacobian& b, const ec_curve& curve) {
  // These branches depend on the points, so the function is for public values: multiples of G or
  // of a public Q.
  if (is_infinity(a)) {
    r = b;
    return;
  }
  if (is_infinity(b)) {
    r = a;
    return;
  }
  const bn_modulus& p = curve.p;
  bn256 z1z1, z2z2, u1, u2, s1, s2, h, rr;
  bn_mont_sqr(z1z1, a.z, p);
  bn_mont_sqr(z2z2, b.z, p);
  bn_mont_mul(u1, a.x, z2z2, p);
  bn_mont_mul(u2, b.x, z1z1, p);
  bn_mont_mul(s1, a.y, b.z, p);
  bn_mont_mul(s1, s1, z2z2, p);
  bn_mont_mul(s2, b.y, a.z, p);
  bn_mont_mul(s2, s2, z1z1, p);
  bn_mod_sub(h, u2, u1, p);
  bn_mod_sub(rr, s2, s1, p);
  // Equal x means either the same point or opposite ones. The formula below would give Z = 0 for
  // both, so doubling has to be told apart from cancelling.
  if (bn_is_zero(h)) {
    if (bn_is_zero(rr)) {
      ec_point_double(r, a, curve);
    } else {
      set_infinity(r, curve);
    }
    return;
  }
  bn256 i, j, v, x3, y3, z3;
  bn_mod_dbl(i, h, p);
  bn_mont_sqr(i, i, p);
  bn_mont_mul(j, h, i, p);
  bn_mod_dbl(rr, rr, p);
  bn_mont_mul(v, u1, i, p);
  bn_mont_sqr(x3, rr, p);
  bn_mod_sub(x3, x3, j, p);
  bn_mod_sub(x3, x3, v, p);
  bn_mod_sub(x3, x3, v, p);
  bn_mod_sub(y3, v, x3, p);
  bn_mont_mul(y3, y3, rr, p);
  bn_mont_mul(s1, s1, j, p);
  bn_mod_dbl(s1, s1, p);
  bn_mod_sub(y3, y3, s1, p);
  bn_mod_add(z3, a.z, b.z, p);
  bn_mont_sqr(z3, z3, p);
  bn_mod_sub(z3, z3, z1z1, p);
  bn_mod_sub(z3, z3, z2z2, p);
  bn_mont_mul(z3, z3, h, p);
  r.x = x3;
  r.y = y3;
  r.z = z3;
}

void ec_point_add_affine(ec_jacobian& r, const ec_jacobian& a, const ec_affine& b,
                         const ec_curve& curve) {
  const bn_modulus& p = curve.p;
  // b has no Z of its own, so the result takes Z = 1 in Montgomery form. ec_mul may call this
  // branching function because its table depends on P and not on the scalar.
  if (is_infinity(a)) {
    r.x = b.x;
    r.y = b.y;
    r.z = p.one;
    return;
  }
  bn256 z1z1, u2, s2, h, rr;
  bn_mont_sqr(z1z1, a.z, p);
  bn_mont_mul(u2, b.x, z1z1, p);
  bn_mont_mul(s2, b.y, a.z, p);
  bn_mont_mul(s2, s2, z1z1, p);
  bn_mod_sub(h, u2, a.x, p);
  bn_mod_sub(rr, s2, a.y, p);
  // As in ec_point_add, h = 0 must leave before the general formula, where it would lose a
  // doubling.
  if (bn_is_zero(h)) {
    if (bn_is_zero(rr)) {
      ec_point_double(r, a, curve);
    } else {
      set_infinity(r, curve);
    }
    return;
  }
  bn256 hh, i, j, v, x3, y3, z3;
  bn_mont_sqr(hh, h, p);
  bn_mod_dbl(i, hh, p);
  bn_mod_dbl(i, i, p);
  bn_mont_mul(j, h, i, p);
  bn_mod_dbl(rr, rr, p);
  bn_mont_mul(v, a.x, i, p);
  bn_mont_sqr(x3, rr, p);
  bn_mod_sub(x3, x3, j, p);
  bn_mod_sub(x3, x3, v, p);
  bn_mod_sub(x3, x3, v, p);
  bn_mod_sub(y3, v, x3, p);
  bn_mont_mul(y3, y3, rr, p);
  bn_mont_mul(j, j, a.y, p);
  bn_mod_dbl(j, j, p);
  bn_mod_sub(y3, y3, j, p);
  bn_mod_add(z3, a.z, h, p);
  bn_mont_sqr(z3, z3, p);
  bn_mod_sub(z3, z3, z1z1, p);
  bn_mod_sub(z3, z3, hh, p);
  r.x = x3;
  r.y = y3;
  r.z = z3;
}

bool ec_point_to_affine(ec_affine& r, const ec_jacobian& a, const ec_curve& curve) {
  // No branch on the point: it may depend on a secret. Whether it is the
  // point at infinity is told (and never is for the callers' scalars).
  bn256 zi, zi2;
  // One inversion serves both coordinates: x = X/Z^2 and y = Y/Z^3.
  bn_mont_inv(zi, a.z, curve.p);
  bn_mont_sqr(zi2, zi, curve.p);
  bn_mont_mul(r.x, a.x, zi2, curve.p);
  bn_mont_mul(zi2, zi2, zi, curve.p);
  bn_mont_mul(r.y, a.y, zi2, curve.p);
  // On false the coordinates in r are not a point; a caller that ignores the result must know that
  // its scalar cannot lead to infinity.
  return !ec_declassify_mask(bn_zero_mask(a.z));
}

bool ec_point_on_curve(const ec_affine& a, const ec_curve& curve) {
  const bn_modulus& p = curve.p;
  bn256 lhs, rhs;
  bn_mont_sqr(lhs, a.y, p);
  // The right side is evaluated as (x^2 + a) * x + b, with a and b in Montgomery form like the
  // coordinates.
  bn_mont_sqr(rhs, a.x, p);
  bn_mod_add(rhs, rhs, curve.a, p);
  bn_mont_mul(rhs, rhs, a.x, p);
  bn_mod_add(rhs, rhs, curve.b, p);
  return bn_equal(lhs, rhs);
}

bool ec_point_load(ec_affine& r, const std::uint8_t x[32], const std::uint8_t y[32],
                   const ec_curve& curve) {
  bn256 px, py;
  bn_from_bytes(px, x);
  bn_from_bytes(py, y);
  // Without this check x and x + p would name the same point, giving it two encodings. r is
  // untouched on this failure but already written when the curve check fails, so it may be used
  // only after true.
  if (!bn_less(px, curve.p.m) || !bn_less(py, curve.p.m)) return false;
  bn_to_mont(r.x, px, curve.p);
  bn_to_mont(r.y, py, curve.p);
  return ec_point_on_curve(r, curve);
}

void ec_point_store(std::uint8_t x[32], std::uint8_t y[32], const ec_affine& a,
                    const ec_curve& curve) {
  bn256 t;
  bn_from_mont(t, a.x, curve.p);
  bn_to_bytes(x, t);
  bn_from_mont(t, a.y, curve.p);
  bn_to_bytes(y, t);
}

void ec_mul_base(ec_jacobian& r, const bn256& k, const ec_curve& curve) {
  const ec_base_tables& tables = ec_curve_tables(curve);
  std::int8_t digits[EC_COMB_WINDOWS];
  recode_signed(digits, k);
  ec_jacobian acc, sum;
  ec_affine entry;
  set_infinity(acc, curve);
  // Row i holds 1..32 times 64^i * G, so no doublings are needed; k = 100 is -28G from row 0 plus
  // 2 * 64G from row 1. Before window i, acc is at most 32 * (64^i - 1) / 63 times G in size, less
  // than the smallest entry of the row, so the two can coincide only where the multiples wrap
  // around q.
  for (int i = 0; i < EC_COMB_WINDOWS; ++i) {
    std::uint32_t magnitude;
    std::uint64_t negative;
    digit_parts(digits[i], &magnitude, &negative);
    lookup_affine(entry, tables.comb[i], magnitude);
    cond_negate_y(entry.y, negative, curve);
    // Only the last window's addition can meet acc = entry (for k < q).
    add_affine_secret(sum, acc, entry, i == EC_COMB_WINDOWS - 1, curve);
    // For digit 0 the sum was made from the meaningless (0, 0) entry and acc is kept. The addition
    // is still carried out, so zero digits take the same steps.
    select_point(acc, ~mask_equal(magnitude, 0), sum);
  }
  r = acc;
  // The digits spell out the scalar and the points are partial results of it, so they are wiped
  // once r has its copy.
  platform::secure_wipe(digits, sizeof digits);
  platform::secure_wipe(&acc, sizeof acc);
  platform::secure_wipe(&sum, sizeof sum);
  platform::secure_wipe(&entry, sizeof entry);
}

void ec_mul(ec_jacobian& r, const bn256& k, const ec_affine& p, const ec_curve& curve) {
  ec_jacobian table[EC_COMB_ENTRIES];  // (j + 1) * P
  table[0].x = p.x;
  table[0].y = p.y;
  table[0].z = curve.p.one;
  // 2P needs a doubling of its own; from there on each entry adds P to the one before it.
  ec_point_double(table[1], table[0], curve);
  for (int j = 2; j < EC_COMB_ENTRIES; ++j) ec_point_add_affine(table[j], table[j - 1], p, curve);

  std::int8_t digits[EC_COMB_WINDOWS];
  recode_signed(digits, k);
  ec_jacobian acc, sum, entry;
  set_infinity(acc, curve);
  // Runs from the top window down. For k = 100, acc = 2P is doubled six times to 128P, and then
  // -28P makes 100P. Leading zero digits just double infinity. Before the last step acc is
  // infinity or at least 64P, while an entry is at most 32P.
  for (int i = EC_COMB_WINDOWS - 1; i >= 0; --i) {
    for (int d = 0; d < EC_COMB_WIDTH; ++d) ec_point_double(acc, acc, curve);
    std::uint32_t magnitude;
    std::uint64_t negative;
    digit_parts(digits[i], &magnitude, &negative);
    // Starting from P serves magnitudes 0 and 1 alike: add_secret needs a b that is not infinity,
    // and the sum for digit 0 is dropped below. Every entry is read, so memory access does not
    // depend on the digit.
    entry = table[0];
    for (std::uint32_t j = 1; j < EC_COMB_ENTRIES; ++j) select_point(entry, mask_equal(j + 1, magnitude), table[j]);
    cond_negate_y(entry.y, negative, curve);
    // Only the last addition can meet acc = entry (for k < q).
    add_secret(sum, acc, entry, i == 0, curve);
    select_point(acc, ~mask_equal(magnitude, 0), sum);
  }
  r = acc;
  platform::secure_wipe(table, sizeof table);
  platform::secure_wipe(digits, sizeof digits);
  platform::secure_wipe(&acc, sizeof acc);
  platform::secure_wipe(&sum, sizeof sum);
  platform::secure_wipe(&entry, sizeof entry);
}

void ec_mul_double(ec_jacobian& r, const bn256& u1, const bn256& u2, const ec_affine& q,
                   const ec_curve& curve) {
  const ec_base_tables& tables = ec_curve_tables(curve);
  // Odd multiples Q, 3Q, ..., 15Q, made affine with one inversion so that
  // their additions are mixed ones. A multiple at infinity (only on a curve
  // with a cofactor) keeps them Jacobian.
  ec_jacobian q_odd[8];
  ec_affine q_aff[8];
  ec_jacobian q2;
  q_odd[0].x = q.x;
  q_odd[0].y = q.y;
  q_odd[0].z = curve.p.one;
  ec_point_double(q2, q_odd[0], curve);
  // One multiple at infinity would bring a zero Z into batch_to_affine and ruin all eight results,
  // hence the flag.
  bool affine = !is_infinity(q2);
  for (int j = 1; j < 8; ++j) {
    ec_point_add(q_odd[j], q_odd[j - 1], q2, curve);
    if (is_infinity(q_odd[j])) affine = false;
  }
  if (affine) batch_to_affine<true>(q_aff, q_odd, 8, curve);

  // Zero-filled because the loop starts at the longer recoding and reads the shorter one past its
  // end.
  std::int8_t d1[257] = {}, d2[257] = {};
  // Width 8 gives odd digits up to 127 in size for the odd table of G; width 5 gives up to 15,
  // which fits the eight multiples of Q.
  const int n1 = recode_naf(d1, u1, 8);
  const int n2 = recode_naf(d2, u2, 5);
  const int n = n1 > n2 ? n1 : n2;
  ec_jacobian acc;
  set_infinity(acc, curve);
  // One chain of doublings serves both scalars. When both are 0 the loop does not run and the
  // result is infinity.
  for (int i = n - 1; i >= 0; --i) {
    if (!is_infinity(acc)) ec_point_double(acc, acc, curve);
    if (d1[i] != 0) {
      // Entry j is (2j + 1) * G, so halving the odd magnitude gives the index: 7 >> 1 = 3 selects
      // 7G. g is a copy, so negating it leaves the shared table alone.
      ec_affine g = tables.odd[(d1[i] > 0 ? d1[i] : -d1[i]) >> 1];
      if (d1[i] < 0) bn_mod_neg(g.y, g.y, curve.p);
      ec_point_add_affine(acc, acc, g, curve);
    }
    if (d2[i] != 0) {
      const int index = (d2[i] > 0 ? d2[i] : -d2[i]) >> 1;
      if (affine) {
        ec_affine t = q_aff[index];
        if (d2[i] < 0) bn_mod_neg(t.y, t.y, curve.p);
        ec_point_add_affine(acc, acc, t, curve);
      } else {
        ec_jacobian t = q_odd[index];
        if (d2[i] < 0) bn_mod_neg(t.y, t.y, curve.p);
        ec_point_add(acc, acc, t, curve);
      }
    }
  }
  r = acc;
}

void ec_base_tables_build(const ec_curve& curve, ec_base_tables& tables) {
  // One buffer serves both tables, so EC_ODD_ENTRIES must not be smaller than EC_COMB_ENTRIES.
  ec_jacobian points[EC_ODD_ENTRIES];
  ec_jacobian base;  // 2^(w i) G
  base.x = curve.g.x;
  base.y = curve.g.y;
  base.z = curve.p.one;
  for (int i = 0; i < EC_COMB_WINDOWS; ++i) {
    points[0] = base;
    ec_point_double(points[1], base, curve);
    for (int j = 2; j < EC_COMB_ENTRIES; ++j) ec_point_add(points[j], points[j - 1], base, curve);
    // The last entry is 32 times the base, so doubling it gives the next window's base, 64 times
    // this one.
    ec_point_double(base, points[EC_COMB_ENTRIES - 1], curve);  // 2^w * base
    batch_to_affine(tables.comb[i], points, EC_COMB_ENTRIES, curve);
  }
  ec_jacobian g2;
  points[0].x = curve.g.x;
  points[0].y = curve.g.y;
  points[0].z = curve.p.one;
  ec_point_double(g2, points[0], curve);
  // Adding 2G each time gives G, 3G, 5G and so on, the order that ec_mul_double indexes by.
  for (int j = 1; j < EC_ODD_ENTRIES; ++j) ec_point_add(points[j], points[j - 1], g2, curve);
  batch_to_affine(tables.odd, points, EC_ODD_ENTRIES, curve);
}
