// Marks where a value computed from a secret (a private key, a nonce)
// legitimately becomes public: the signature, the public key, the outcome
// of a range check that only refuses a value.
//
// The constant-time check builds the curve code with ZARN_EC_CT_CHECK and
// runs it under Valgrind's memcheck with the secret bytes marked undefined:
// any branch or memory address that depends on them is then reported. The
// points below mark their values defined again; elsewhere they do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef ZARN_EC_CT_CHECK
#include <valgrind/memcheck.h>
#endif

inline void ec_declassify(const void* data, std::size_t length) {
#ifdef ZARN_EC_CT_CHECK
  VALGRIND_MAKE_MEM_DEFINED(data, length);
#else
  (void)data;
  (void)length;
#endif
}

// A condition on secret values whose outcome may be known: true for a
// non-zero mask.
inline bool ec_declassify_mask(std::uint64_t mask) {
  ec_declassify(&mask, sizeof mask);
  return mask != 0;
}
