// GOST R 34.10-2001: signing and verification of a 32-byte digest, key
// agreement, public keys from private scalars, on the five parameter sets.
//
// Every number crosses this interface as 32 bytes little-endian (byte 0 least
// significant): private scalars, nonces, digests, coordinates. A signature is
// r then s; a point is x then y. The digest is read little-endian as a
// number; e = digest mod q, or 1 when that is 0.
//
// Operations work in an ec_workspace that lives in a caller's buffer of at
// least EC_WORKSPACE_MIN_SIZE bytes (on the caller's stack). It records the
// selected parameter set; the working values of each operation live on the
// operation's own stack and are wiped before it returns. Nothing allocates,
// nothing global is written (the base-point tables are constant data), so
// operations may run on any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>

struct ec_curve;

constexpr std::size_t EC_WORKSPACE_MIN_SIZE = 4056;
constexpr std::size_t EC_NUMBER_SIZE = 40;     // one internal number
constexpr std::size_t EC_POINT_MIN_SIZE = 96;  // x, y, z

enum ec_result : int {
  EC_OK = 0,
  EC_WRONG = 1,         // ec_verify: the signature does not match
  EC_OUT_OF_RANGE = 2,  // ec_verify: r or s outside 1..q-1, or Q not a curve point
  EC_ERR_ZERO = -2,     // the nonce is 0 mod q or r = 0; a zero scalar elsewhere
  EC_ERR_S_ZERO = -3,   // s = 0
  EC_ERR_POINT = -4,    // key agreement: the other side's point is not on the curve
  EC_ERR_SET = -5,      // a parameter-set number outside 1..5
  EC_ERR_RANGE = -6,    // a private scalar not below q
  EC_ERR_RANDOM = -7,   // the random source failed
};

struct ec_workspace {
  const ec_curve* curve;
  std::int32_t set;  // 1..5, or 0 for a curve given at run time
};

// Lays a workspace out in `buffer`, clears it and selects set 2. Null when
// size < EC_WORKSPACE_MIN_SIZE.
ec_workspace* ec_workspace_init(void* buffer, std::size_t size);
// Wipes the workspace.
void ec_workspace_release(ec_workspace* workspace);

// Selects set 1..5 (4 uses curve A, 5 curve C); EC_ERR_SET otherwise, and
// the selection stays as it was.
int ec_params_select(int set, ec_workspace* workspace);
// Selects a curve given at run time (see ec_curve_build in ec_curve.h).
void ec_params_select_curve(const ec_curve* curve, ec_workspace* workspace);

// Compares `name` over `length` bytes, its terminating zero included, with
// the names of the sets: 0 and the set number on a match; else 1 and set 2.
int ec_params_by_name(const char* name, std::size_t length, int* set);
// The name of set 1..5 (with its terminating zero), or null.
const char* ec_params_name(int set);

// Writes the 32-byte number reduced modulo q (one subtraction when >= q) and
// zero carry bytes into an internal number of EC_NUMBER_SIZE bytes: 0; 1 when
// the destination is smaller.
int bn_load_mod_order(std::uint8_t* destination, std::size_t destination_size,
                      const std::uint8_t source[32], const ec_workspace* workspace);
void bn_zero(std::uint8_t number[EC_NUMBER_SIZE]);

struct ec_point {
  std::uint8_t x[32];
  std::uint8_t y[32];
  std::uint8_t z[32];
};

// Lays a point out in a buffer of at least EC_POINT_MIN_SIZE bytes; null if
// smaller.
ec_point* ec_point_init(void* buffer, std::size_t size);
void ec_point_release(ec_point* point);

// k*G in affine coordinates (z = 1): a public key from a private scalar.
// EC_ERR_RANGE when k >= q, EC_ERR_ZERO when k = 0 (no point at infinity is
// ever handed out).
int ec_scalar_mul_base(ec_point* out, const std::uint8_t k[32], const ec_workspace* workspace);

// ((ukm * d) mod q) * Q, written as x then y. The ukm is a 32-byte number,
// not reduced first. EC_ERR_POINT when Q's coordinates are not below p or Q
// is not on the curve; EC_ERR_ZERO when (ukm * d) mod q = 0. On an error the
// output is zeroed.
int ec_key_agreement(std::uint8_t out[64], const std::uint8_t d[32], const std::uint8_t q_point[64],
                     const std::uint8_t ukm[32], const ec_workspace* workspace);

// Signs the digest with nonce k and private scalar d: EC_OK, EC_ERR_RANGE
// (d >= q), EC_ERR_ZERO (k = 0 mod q, or r = 0), EC_ERR_S_ZERO (s = 0).
// k is reduced modulo q once. On an error the output is zeroed.
int ec_sign(std::uint8_t signature[64], const std::uint8_t digest[32], const std::uint8_t k[32],
            const std::uint8_t d[32], const ec_workspace* workspace);

// EC_OK for a valid signature, EC_WRONG for a wrong one, EC_OUT_OF_RANGE when
// r or s is not in 1..q-1 or the public point Q is not a point of the curve
// (coordinates not below p, or off the curve).
int ec_verify(const std::uint8_t digest[32], const std::uint8_t signature[64],
              const std::uint8_t q_point[64], const ec_workspace* workspace);

// Signs with its own workspace: selects the set, reduces d modulo q and
// signs. 0, or 1 for any failure (the caller draws a new k and retries).
int ec_sign_digest(const std::uint8_t d[32], const std::uint8_t digest[32],
                   std::uint8_t signature[64], const std::uint8_t k[32], int set);

// The integrity value of a public-key record (the random generator's
// record_check_value): a 32-bit value over `length` bytes.
using ec_record_check_fn = std::uint32_t (*)(const std::uint8_t* data, std::size_t length);

// Public-key record layout, as far as verification reads it.
constexpr std::size_t EC_RECORD_SIZE = 256;
constexpr std::size_t EC_RECORD_X = 0;
constexpr std::size_t EC_RECORD_Y = 64;
constexpr std::size_t EC_RECORD_CHECK = 240;  // 32-bit, little-endian
constexpr std::size_t EC_RECORD_SET_LETTER = 254;

// Verifies against a public-key record with its own workspace. When the
// record's set letter (byte 254) is not zero, the record's integrity value
// (byte 240) must first equal record_check over the 256 bytes with that
// field zeroed. Q is (bytes 0-31, bytes 64-95). 0 valid; 1 for a wrong
// signature, out-of-range values, an invalid Q, a failed integrity check, a
// missing record_check when one is needed, or a bad set number.
int ec_verify_digest(const std::uint8_t record[EC_RECORD_SIZE], const std::uint8_t digest[32],
                     const std::uint8_t signature[64], int set, ec_record_check_fn record_check);

// Fills `length` bytes with random bytes: 0, or non-zero when it cannot.
using ec_fill_random_fn = int (*)(void* context, std::uint8_t* out, std::size_t length);

// A scalar uniform in 1..q-1 of the selected curve (a nonce or a private
// key), by rejection sampling of 32-byte random strings. EC_OK, or
// EC_ERR_RANDOM when fill_random fails or 128 draws in a row are rejected.
int ec_random_scalar(std::uint8_t out[32], ec_fill_random_fn fill_random, void* context,
                     const ec_workspace* workspace);

// The known-answer test of sets 1, 2 and 3: 0, or 1001..1012 (see
// ec_self_test.h).
int ec_self_test();
