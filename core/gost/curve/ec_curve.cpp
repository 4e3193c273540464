/*
 * Turns a curve's plain numbers into a usable curve: range checks, Montgomery constants and
 * coefficients, G, then the base tables; a false return can leave the curve partly written.
 */
#include "core/gost/curve/ec_curve.h"

#include "core/gost/curve/ec_point.h"

bool ec_curve_build(ec_curve& curve, ec_base_tables& tables, const std::uint8_t p[32],
                    const std::uint8_t a[32], const std::uint8_t b[32], const std::uint8_t q[32],
                    const std::uint8_t x[32], const std::uint8_t y[32]) {
  bn256 pn, an, bnum, qn;
  bn_from_bytes(pn, p);
  bn_from_bytes(an, a);
  bn_from_bytes(bnum, b);
  bn_from_bytes(qn, q);
  // Reductions modulo p and q subtract at most once: both must exceed 2^255.
  if ((pn.w[3] >> 63) == 0 || (qn.w[3] >> 63) == 0) return false;
  if (!bn_modulus_init(curve.p, pn) || !bn_modulus_init(curve.q, qn)) return false;
  if (!bn_less(an, pn) || !bn_less(bnum, pn)) return false;
  bn_to_mont(curve.a, an, curve.p);
  bn_to_mont(curve.b, bnum, curve.p);
  bn256 minus3;
  // Both sides are plain numbers, not Montgomery form; p above 2^255 keeps p - 3 from borrowing.
  bn_sub(minus3, pn, bn_from_u64(3));
  curve.a_is_minus_3 = bn_equal(an, minus3);
  if (!ec_point_load(curve.g, x, y, curve)) return false;
  curve.tables = nullptr;
  // Only the address is kept, so the tables must outlive the curve.
  curve.own_tables = &tables;
  ec_base_tables_build(curve, tables);
  return true;
}
