// Signing a 32-byte digest with a loaded private key, and verifying one
// against a public-key record.
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"

namespace core {

constexpr int SIGN_ATTEMPTS = 32;

// A scalar uniform in 1..q-1 of the set's curve, from the generator (a
// nonce or a one-time private key): 0; 32 for a set outside 1..5; 25 when
// the generator fails.
cr_result draw_scalar(int set, std::uint8_t out[32]);

// Up to 32 attempts, each with a fresh k drawn uniformly from 1..q-1 of the
// key's curve: 0 with the 64-byte signature (r then s); 1 when no attempt
// gave one or no k could be drawn.
cr_result sign_digest(const cr_elgkey& key, const std::uint8_t digest[32], std::uint8_t signature[64]);

// Verifies in parameter set `set`: 0; 2 for a signature that does not
// verify, out-of-range values, a point off the curve or a lettered record
// whose integrity value is wrong.
cr_result verify_digest(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int set, const std::uint8_t digest[32],
                        const std::uint8_t signature[64]);

// Reads a record found in a base (40 when its integrity value is wrong) and
// verifies in the set the record names (`letterless_set` for a record
// without a letter).
cr_result verify_digest_with_record(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int letterless_set,
                                    const std::uint8_t digest[32], const std::uint8_t signature[64]);

}  // namespace core
