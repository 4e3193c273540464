/*
 * Ties the set numbers 1..5 to constant curve objects and to name strings in both directions; sets
 * 4 and 5 return the same objects as 1 and 3, so a curve pointer alone does not tell which set was
 * chosen.
 */
#include "core/gost/curve/ec_params.h"

#include <cstring>

#include "core/gost/curve/ec_gost2001.h"

namespace {

// The position here is the set number minus 1 for both lookups, so the order must follow the
// EC_SET_ constants.
const char* const set_names[5] = {
    "id-GostR3410-2001-CryptoPro-A-ParamSet",
    "id-GostR3410-2001-CryptoPro-B-ParamSet",
    "id-GostR3410-2001-CryptoPro-C-ParamSet",
    "id-GostR3410-2001-CryptoPro-XchA-ParamSet",
    "id-GostR3410-2001-CryptoPro-XchB-ParamSet",
};

}  // namespace

const ec_curve* ec_curve_for_set(int set) {
  switch (set) {
    case EC_SET_A:
    case EC_SET_XCHA:
      return &ec_curve_cryptopro_a;
    case EC_SET_B:
      return &ec_curve_cryptopro_b;
    case EC_SET_C:
    case EC_SET_XCHB:
      return &ec_curve_cryptopro_c;
    default:
      return nullptr;
  }
}

const char* ec_params_name(int set) { return set >= 1 && set <= 5 ? set_names[set - 1] : nullptr; }

int ec_params_by_name(const char* name, std::size_t length, int* set) {
  for (int i = 0; i < 5; ++i) {
    // The stored name's length with its terminating zero.
    if (name != nullptr && length == std::strlen(set_names[i]) + 1 &&
        std::memcmp(name, set_names[i], length) == 0) {
      *set = i + 1;
      return 0;
    }
  }
  *set = EC_SET_B;
  return 1;
}
