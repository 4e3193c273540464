// The built-in parameter sets: three curves (CryptoPro A, B and C of
// RFC 4357) under five set numbers, 4 and 5 being the key-exchange sets that
// reuse the curves of 1 and 3.
#pragma once

#include <cstddef>

#include "core/gost/curve/ec_curve.h"

constexpr int EC_SET_A = 1;
constexpr int EC_SET_B = 2;  // the default
constexpr int EC_SET_C = 3;
constexpr int EC_SET_XCHA = 4;
constexpr int EC_SET_XCHB = 5;

extern const ec_curve ec_curve_cryptopro_a;
extern const ec_curve ec_curve_cryptopro_b;
extern const ec_curve ec_curve_cryptopro_c;

// The curve of set 1..5; null for any other number.
const ec_curve* ec_curve_for_set(int set);
