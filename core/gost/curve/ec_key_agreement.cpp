// Public keys (k*G) and the key agreement ((ukm*d mod q) * Q).
#include <cstring>

#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/curve/ec_point.h"
#include "core/gost/curve/ec_secret.h"
#include "platform/secure_wipe.h"

namespace {

struct agreement_values {
  bn256 ukm, d, scalar;
  ec_jacobian c;
  ec_affine pub, shared;
};

}  // namespace

int ec_scalar_mul_base(ec_point* out, const std::uint8_t k[32], const ec_workspace* workspace) {
  const ec_curve& curve = *workspace->curve;
  bn256 scalar;
  bn_from_bytes(scalar, k);
  int result = EC_OK;
  // The checks only refuse a key: their outcome may be known.
  if (ec_declassify_mask(~bn_less_mask(scalar, curve.q.m))) {
    result = EC_ERR_RANGE;
  } else if (ec_declassify_mask(bn_zero_mask(scalar))) {
    result = EC_ERR_ZERO;
  } else {
    ec_jacobian c;
    ec_affine a;
    ec_mul_base(c, scalar, curve);
    ec_point_to_affine(a, c, curve);
    ec_point_store(out->x, out->y, a, curve);
    ec_declassify(out->x, sizeof out->x);  // the public key
    ec_declassify(out->y, sizeof out->y);
    std::memset(out->z, 0, sizeof out->z);
    out->z[0] = 1;
    platform::secure_wipe(&c, sizeof c);
    platform::secure_wipe(&a, sizeof a);
  }
  platform::secure_wipe(&scalar, sizeof scalar);
  return result;
}

int ec_key_agreement(std::uint8_t out[64], const std::uint8_t d[32], const std::uint8_t q_point[64],
                     const std::uint8_t ukm[32], const ec_workspace* workspace) {
  const ec_curve& curve = *workspace->curve;
  const bn_modulus& q = curve.q;
  agreement_values v;
  int result = EC_OK;
  if (!ec_point_load(v.pub, q_point, q_point + 32, curve)) {
    result = EC_ERR_POINT;
  } else {
    bn_from_bytes(v.ukm, ukm);
    bn_from_bytes(v.d, d);
    bn_reduce_once(v.ukm, v.ukm, q);
    bn_reduce_once(v.d, v.d, q);
    // (ukm d) / R, then times R^2 / R.
    bn_mont_mul(v.scalar, v.ukm, v.d, q);
    bn_mont_mul(v.scalar, v.scalar, q.r2, q);
    if (ec_declassify_mask(bn_zero_mask(v.scalar))) {
      result = EC_ERR_ZERO;
    } else {
      ec_mul(v.c, v.scalar, v.pub, curve);
      // Q has prime order q and the scalar is in 1..q-1: never infinity.
      if (!ec_point_to_affine(v.shared, v.c, curve)) {
        result = EC_ERR_POINT;
      } else {
        ec_point_store(out, out + 32, v.shared, curve);
      }
    }
  }
  if (result != EC_OK) std::memset(out, 0, 64);
  platform::secure_wipe(&v, sizeof v);
  return result;
}
