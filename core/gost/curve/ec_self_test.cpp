/*
 * Runs one fixed vector through key loading, base multiplication, signing, verification and key
 * agreement on parameter sets 1 to 3 and compares the outcome byte for byte with the expected
 * values. test_set reports what went wrong as a small offset, which ec_self_test_with turns into a
 * result code, stopping at the first set that fails. ec_self_test applies this to the built-in
 * data.
 */
#include "core/gost/curve/ec_self_test.h"

#include <cstring>

#include "core/gost/curve/ec_gost2001.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace {

// 0, or the set's code offset: 0 operation failed, 1 public key, 2 signature,
// 3 shared point (added to 1001 + 4 * set index).
int test_set(int set, const ec_self_test_vector& vector, const ec_self_test_expected& expected) {
  alignas(8) std::uint8_t buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(buffer, sizeof buffer);
  struct values {
    std::uint8_t d[EC_NUMBER_SIZE];
    alignas(8) std::uint8_t point_buffer[EC_POINT_MIN_SIZE];
    std::uint8_t signature[64];
    std::uint8_t shared[64];
  } v;
  // -1 means a full match, because 0 is already the offset of a failed operation.
  int result = -1;
  ec_point* point = ec_point_init(v.point_buffer, sizeof v.point_buffer);
  if (workspace == nullptr || point == nullptr || ec_params_select(set, workspace) != EC_OK ||
      bn_load_mod_order(v.d, sizeof v.d, vector.key, workspace) != 0 ||
      ec_scalar_mul_base(point, v.d, workspace) != EC_OK) {
    result = 0;
  } else {
    std::uint8_t q_point[64];
    std::memcpy(q_point, point->x, 32);
    std::memcpy(q_point + 32, point->y, 32);
    if (ec_sign(v.signature, vector.digest, vector.nonce, v.d, workspace) != EC_OK ||
        ec_verify(vector.digest, v.signature, q_point, workspace) != EC_OK ||
        ec_key_agreement(v.shared, v.d, q_point, vector.ukm, workspace) != EC_OK) {
      result = 0;
    } else if (std::memcmp(q_point, expected.public_key, 64) != 0) {
      result = 1;
    } else if (std::memcmp(v.signature, expected.signature, 64) != 0) {
      result = 2;
    } else if (std::memcmp(v.shared, expected.shared, 64) != 0) {
      result = 3;
    }
  }
  ec_point_release(point);
  // Every branch falls through to here, so the key and the shared point are wiped on failure too.
  platform::secure_wipe(&v, sizeof v);
  ec_workspace_release(workspace);
  return result;
}

}  // namespace

int ec_self_test_with(const ec_self_test_vector& vector) {
  for (int i = 0; i < 3; ++i) {
    const int offset = test_set(i + 1, vector, vector.sets[i]);
    // A wrong signature on set 2 (i = 1, offset 2) gives 1001 + 4 + 2 = 1007.
    if (offset >= 0) return CR_SELFTEST_EC + 4 * i + offset;
  }
  return 0;
}

int ec_self_test() { return ec_self_test_with(ec_self_test_data); }
