// Point arithmetic and scalar multiplication on an ec_curve.
#pragma once

#include <cstdint>

#include "core/gost/curve/ec_curve.h"

// r = 2a.
void ec_point_double(ec_jacobian& r, const ec_jacobian& a, const ec_curve& curve);
// r = a + b (any of them may be the point at infinity; equal points double).
void ec_point_add(ec_jacobian& r, const ec_jacobian& a, const ec_jacobian& b, const ec_curve& curve);
// r = a + b for an affine b (never the point at infinity).
void ec_point_add_affine(ec_jacobian& r, const ec_jacobian& a, const ec_affine& b,
                         const ec_curve& curve);

// Affine coordinates, still in Montgomery form. False for the point at infinity.
bool ec_point_to_affine(ec_affine& r, const ec_jacobian& a, const ec_curve& curve);

// Whether an affine point in Montgomery form satisfies the curve equation.
bool ec_point_on_curve(const ec_affine& a, const ec_curve& curve);

// Converts plain 32-byte little-endian x, y into Montgomery form after
// checking them: false when a coordinate is not below p or the point is not
// on the curve (which also excludes any encoding of the point at infinity).
bool ec_point_load(ec_affine& r, const std::uint8_t x[32], const std::uint8_t y[32],
                   const ec_curve& curve);

// Writes an affine point out of Montgomery form as x then y, 32 bytes each.
void ec_point_store(std::uint8_t x[32], std::uint8_t y[32], const ec_affine& a,
                    const ec_curve& curve);

// k * G for k < 2^256 with the fixed-base table; the digits are looked up
// without secret-dependent addresses. For secret scalars.
void ec_mul_base(ec_jacobian& r, const bn256& k, const ec_curve& curve);

// k * P for k < 2^256: a signed 6-bit window over multiples P..32P, looked up
// without secret-dependent addresses. For secret scalars.
void ec_mul(ec_jacobian& r, const bn256& k, const ec_affine& p, const ec_curve& curve);

// u1 * G + u2 * Q in one pass (interleaved NAF, width 8 for G from the base
// table, width 5 for Q). Variable time: for public scalars only.
void ec_mul_double(ec_jacobian& r, const bn256& u1, const bn256& u2, const ec_affine& q,
                   const ec_curve& curve);
