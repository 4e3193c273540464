// Signing and verification of a digest, and the wrappers with their own
// workspace.
#include <cstring>

#include "base/byte_reader.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/curve/ec_params.h"
#include "core/gost/curve/ec_point.h"
#include "core/gost/curve/ec_secret.h"
#include "platform/secure_wipe.h"

namespace {

// e = digest mod q, or 1 when that is 0.
void digest_number(bn256& e, const std::uint8_t digest[32], const bn_modulus& q) {
  bn_from_bytes(e, digest);
  bn_reduce_once(e, e, q);
  if (bn_is_zero(e)) e = bn_from_u64(1);
}

// The values signing works with, wiped on every return.
struct sign_values {
  bn256 e, k, d, r, s, t;
  ec_jacobian c;
  ec_affine ca;
};

// Whether the Jacobian point c has an x coordinate with x mod q = r, without
// leaving the Jacobian form: x = X/Z^2 means X = x Z^2 for the candidates
// x = r and x = r + q that lie below p.
bool x_matches(const ec_jacobian& c, const bn256& r, const ec_curve& curve) {
  bn256 z2, candidate, t;
  bn_mont_sqr(z2, c.z, curve.p);
  if (bn_less(r, curve.p.m)) {
    bn_to_mont(t, r, curve.p);
    bn_mont_mul(t, t, z2, curve.p);
    if (bn_equal(t, c.x)) return true;
  }
  if (bn_add(candidate, r, curve.q.m) == 0 && bn_less(candidate, curve.p.m)) {
    bn_to_mont(t, candidate, curve.p);
    bn_mont_mul(t, t, z2, curve.p);
    if (bn_equal(t, c.x)) return true;
  }
  return false;
}

}  // namespace

int ec_sign(std::uint8_t signature[64], const std::uint8_t digest[32], const std::uint8_t k[32],
            const std::uint8_t d[32], const ec_workspace* workspace) {
  const ec_curve& curve = *workspace->curve;
  const bn_modulus& q = curve.q;
  sign_values v;
  int result = EC_OK;
  bn_from_bytes(v.d, d);
  bn_from_bytes(v.k, k);
  digest_number(v.e, digest, q);
  bn_reduce_once(v.k, v.k, q);
  // The checks below only refuse a key or a nonce: their outcome may be known.
  if (ec_declassify_mask(~bn_less_mask(v.d, q.m))) {
    result = EC_ERR_RANGE;
  } else if (ec_declassify_mask(bn_zero_mask(v.k))) {
    result = EC_ERR_ZERO;
  } else {
    ec_mul_base(v.c, v.k, curve);
    ec_point_to_affine(v.ca, v.c, curve);  // k in 1..q-1: never infinity
    bn_from_mont(v.r, v.ca.x, curve.p);
    bn_reduce_once(v.r, v.r, q);
    ec_declassify(&v.r, sizeof v.r);  // r is the signature's first half
    if (bn_is_zero(v.r)) {
      result = EC_ERR_ZERO;
    } else {
      // s = r d + k e: (r d + k e) / R from two products, then times R^2 / R.
      bn_mont_mul(v.s, v.r, v.d, q);
      bn_mont_mul(v.t, v.k, v.e, q);
      bn_mod_add(v.s, v.s, v.t, q);
      bn_mont_mul(v.s, v.s, q.r2, q);
      ec_declassify(&v.s, sizeof v.s);  // and s its second
      if (bn_is_zero(v.s)) result = EC_ERR_S_ZERO;
    }
  }
  if (result == EC_OK) {
    bn_to_bytes(signature, v.r);
    bn_to_bytes(signature + 32, v.s);
  } else {
    std::memset(signature, 0, 64);
  }
  platform::secure_wipe(&v, sizeof v);
  return result;
}

int ec_verify(const std::uint8_t digest[32], const std::uint8_t signature[64],
              const std::uint8_t q_point[64], const ec_workspace* workspace) {
  const ec_curve& curve = *workspace->curve;
  const bn_modulus& q = curve.q;
  bn256 r, s, e, v, z1, z2;
  bn_from_bytes(r, signature);
  bn_from_bytes(s, signature + 32);
  if (bn_is_zero(r) || bn_is_zero(s) || !bn_less(r, q.m) || !bn_less(s, q.m)) return EC_OUT_OF_RANGE;
  ec_affine pub;
  if (!ec_point_load(pub, q_point, q_point + 32, curve)) return EC_OUT_OF_RANGE;
  digest_number(e, digest, q);
  // v = e^-1 R, so that mont_mul with a plain number x gives x e^-1. e is
  // public: the variable-time inversion gives e^-1, one product by R^2
  // (dividing by R once) makes it e^-1 R.
  bn_mod_inv_vartime(v, e, q);
  bn_mont_mul(v, v, q.r2, q);
  bn_mont_mul(z1, s, v, q);  // s / e
  bn256 minus_r;
  bn_sub(minus_r, q.m, r);
  bn_mont_mul(z2, minus_r, v, q);  // (q - r) / e
  ec_jacobian c;
  ec_mul_double(c, z1, z2, pub, curve);
  if (bn_is_zero(c.z)) return EC_WRONG;
  return x_matches(c, r, curve) ? EC_OK : EC_WRONG;
}

int ec_sign_digest(const std::uint8_t d[32], const std::uint8_t digest[32],
                   std::uint8_t signature[64], const std::uint8_t k[32], int set) {
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(buffer, sizeof buffer);
  int result = 1;
  if (ec_params_select(set, workspace) == EC_OK) {
    std::uint8_t reduced[EC_NUMBER_SIZE];
    bn_load_mod_order(reduced, sizeof reduced, d, workspace);
    result = ec_sign(signature, digest, k, reduced, workspace) == EC_OK ? 0 : 1;
    bn_zero(reduced);
  } else {
    std::memset(signature, 0, 64);
  }
  ec_workspace_release(workspace);
  return result;
}

int ec_verify_digest(const std::uint8_t record[EC_RECORD_SIZE], const std::uint8_t digest[32],
                     const std::uint8_t signature[64], int set, ec_record_check_fn record_check) {
  if (record[EC_RECORD_SET_LETTER] != 0) {
    if (record_check == nullptr) return 1;
    std::uint8_t copy[EC_RECORD_SIZE];
    std::memcpy(copy, record, EC_RECORD_SIZE);
    std::uint32_t stored = 0;
    ByteReader(copy + EC_RECORD_CHECK, 4).get_u32_le(&stored);
    std::memset(copy + EC_RECORD_CHECK, 0, 4);
    if (record_check(copy, EC_RECORD_SIZE) != stored) return 1;
  }
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(buffer, sizeof buffer);
  int result = 1;
  if (ec_params_select(set, workspace) == EC_OK) {
    std::uint8_t point[64];
    std::memcpy(point, record + EC_RECORD_X, 32);
    std::memcpy(point + 32, record + EC_RECORD_Y, 32);
    result = ec_verify(digest, signature, point, workspace) == EC_OK ? 0 : 1;
  }
  ec_workspace_release(workspace);
  return result;
}
