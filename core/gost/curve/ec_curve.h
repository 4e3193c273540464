// A short Weierstrass curve y^2 = x^3 + ax + b over GF(p) with a base point G
// of prime order q (cofactor 1), and its points.
//
// Field elements inside the curve code are in Montgomery form modulo p;
// points are affine (x, y) or Jacobian (X, Y, Z) with x = X/Z^2,
// y = Y/Z^3 and Z = 0 for the point at infinity.
#pragma once

#include <cstdint>

#include "core/gost/curve/bn_mont.h"

struct ec_affine {
  bn256 x, y;
};

struct ec_jacobian {
  bn256 x, y, z;
};

// Multiples of G kept with a curve: generated data for the built-in curves
// (scripts/gen_ec_params.py), ec_base_tables_build for a curve built at run
// time.
//  comb[i][j] = (j + 1) * 2^(6i) * G: the fixed-base table for secret scalars,
//               43 windows of 6 bits with signed digits -31..32;
//  odd[j]     = (2j + 1) * G: the width-8 NAF table for verification.
constexpr int EC_COMB_WIDTH = 6;
constexpr int EC_COMB_WINDOWS = 43;  // 43 * 6 = 258 bits: 256 and a carry
constexpr int EC_COMB_ENTRIES = 32;
constexpr int EC_ODD_ENTRIES = 64;

struct ec_base_tables {
  ec_affine comb[EC_COMB_WINDOWS][EC_COMB_ENTRIES];
  ec_affine odd[EC_ODD_ENTRIES];
};

struct ec_curve {
  bn_modulus p;
  bn_modulus q;
  bn256 a;  // Montgomery form
  bn256 b;  // Montgomery form
  ec_affine g;  // Montgomery form
  bool a_is_minus_3;
  // The base tables: from tables() for the built-in curves (constant data),
  // or given directly for a curve built at run time.
  const ec_base_tables* (*tables)();
  const ec_base_tables* own_tables;
};

inline const ec_base_tables& ec_curve_tables(const ec_curve& curve) {
  return curve.own_tables != nullptr ? *curve.own_tables : *curve.tables();
}

// Builds a curve from its plain numbers (32 bytes little-endian each) into
// `curve`, and its base tables into `tables`, which the curve then refers
// to. For curves given at run time (test curves); the built-in curves are
// precomputed. False when the description is unusable: p or q even or below
// 2^255, a, b, x or y not below p, or G not on the curve.
bool ec_curve_build(ec_curve& curve, ec_base_tables& tables, const std::uint8_t p[32],
                    const std::uint8_t a[32], const std::uint8_t b[32], const std::uint8_t q[32],
                    const std::uint8_t x[32], const std::uint8_t y[32]);

// Fills the base tables of a curve whose other fields are set.
void ec_base_tables_build(const ec_curve& curve, ec_base_tables& tables);
