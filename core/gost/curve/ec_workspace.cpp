// The workspace, the parameter-set selection and the number helpers.
#include <cstring>
#include <memory>

#include "core/gost/curve/ec_gost2001.h"
#include "core/gost/curve/ec_params.h"
#include "core/gost/curve/ec_secret.h"
#include "platform/secure_wipe.h"

ec_workspace* ec_workspace_init(void* buffer, std::size_t size) {
  if (buffer == nullptr || size < EC_WORKSPACE_MIN_SIZE) return nullptr;
  std::memset(buffer, 0, size);
  void* place = buffer;
  std::size_t space = size;
  // std::align moves place up to the first suitably aligned address and gives null when too little
  // room is left. The workspace can therefore start past buffer, and callers must use the returned
  // pointer.
  if (std::align(alignof(ec_workspace), sizeof(ec_workspace), place, space) == nullptr) return nullptr;
  ec_workspace* workspace = new (place) ec_workspace;
  workspace->curve = ec_curve_for_set(EC_SET_B);
  workspace->set = EC_SET_B;
  return workspace;
}

void ec_workspace_release(ec_workspace* workspace) {
  if (workspace != nullptr) platform::secure_wipe(workspace, sizeof *workspace);
}

int ec_params_select(int set, ec_workspace* workspace) {
  const ec_curve* curve = ec_curve_for_set(set);
  // Returns before the workspace is touched, so an unknown set leaves the earlier selection in
  // force.
  if (curve == nullptr) return EC_ERR_SET;
  workspace->curve = curve;
  workspace->set = set;
  return EC_OK;
}

void ec_params_select_curve(const ec_curve* curve, ec_workspace* workspace) {
  // Only the pointer is kept: the curve must outlive its use through this workspace.
  workspace->curve = curve;
  workspace->set = 0;
}

int bn_load_mod_order(std::uint8_t* destination, std::size_t destination_size,
                      const std::uint8_t source[32], const ec_workspace* workspace) {
  if (destination_size < EC_NUMBER_SIZE) return 1;
  bn256 v;
  bn_from_bytes(v, source);
  // A single conditional subtraction is a full reduction only while 2q exceeds any 32-byte value,
  // that is for q of at least 2^255.
  bn_reduce_once(v, v, workspace->curve->q);
  bn_to_bytes(destination, v);
  std::memset(destination + 32, 0, EC_NUMBER_SIZE - 32);
  platform::secure_wipe(&v, sizeof v);
  return 0;
}

void bn_zero(std::uint8_t number[EC_NUMBER_SIZE]) { platform::secure_wipe(number, EC_NUMBER_SIZE); }

ec_point* ec_point_init(void* buffer, std::size_t size) {
  if (buffer == nullptr || size < EC_POINT_MIN_SIZE) return nullptr;
  std::memset(buffer, 0, sizeof(ec_point));
  return new (buffer) ec_point;
}

// Wipes nothing: the owner of the buffer does that, as test_set does with its values.
void ec_point_release(ec_point*) {}

int ec_random_scalar(std::uint8_t out[32], ec_fill_random_fn fill_random, void* context,
                     const ec_workspace* workspace) {
  const bn_modulus& q = workspace->curve->q;
  // Each draw is accepted with probability q / 2^256 (> 0.6 on every curve).
  for (int attempt = 0; attempt < 128; ++attempt) {
    if (fill_random(context, out, 32) != 0) break;
    bn256 v;
    bn_from_bytes(v, out);
    // Whether a draw is kept tells nothing of the value kept.
    const bool accept = ec_declassify_mask(~bn_zero_mask(v) & bn_less_mask(v, q.m));
    platform::secure_wipe(&v, sizeof v);
    if (accept) return EC_OK;
  }
  // Reached when the source fails or 128 draws are refused; out may still hold the last refused
  // draw.
  platform::secure_wipe(out, 32);
  return EC_ERR_RANDOM;
}
