// The 256-byte public-key record: the point's coordinates, an integrity
// value, the end date of the key's validity, the marker and the
// parameter-set letter. All fields little-endian:
//
//   0  X (32)   32 zero (32)   64  Y (32)   96 zero (144)
//   240 integrity value: record_check_value of the record with this field zero
//   244 end date "DDMMYYYY"   252 marker 'v' '5' (0x3576)   254 letter   255 zero
//
// A record whose letter byte is 0 (older records, records made from X.509
// certificates) carries no integrity value and takes the default set.
#pragma once

#include <cstdint>

#include "base/key_end_date.h"
#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"

constexpr int PKREC_X = 0;
constexpr int PKREC_Y = 64;
constexpr int PKREC_CHECK = 240;
constexpr int PKREC_END_DATE = 244;
constexpr int PKREC_MARKER = 252;
constexpr int PKREC_LETTER = 254;


namespace core {

// Today's local date.
civil_date today();

// Stamps a record on `stamped` with `letter`: the end date, the marker, the
// letter, then the integrity value over the whole record. The other bytes
// are left as they are (re-stamping keeps the coordinates).
void pubkey_record_stamp(std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int letter, civil_date stamped);

// A new record for the point (x, y) in parameter set 1..5, stamped today.
void pubkey_record_make(std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], const std::uint8_t x[32],
                        const std::uint8_t y[32], int set);

// Reads a record as verification and lookups do: a lettered record must
// carry a right integrity value (40 when it does not); its letter gives the
// set (an unknown letter counts as B). A letterless record takes
// `letterless_set` (the caller's: the last context's, or B without one).
cr_result pubkey_record_read(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], int letterless_set, int* set);

// The public key of a private key as a new record in the key's set, for
// the key reduced modulo q as signing uses it. 1 for a key that is 0
// modulo q.
cr_result pubkey_record_from_private(const std::uint8_t private_key[32], int set,
                                     std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]);

// A private key that has a public key in parameter set `set`: CR_OK, or
// CR_ERR_NO_MEMORY (as pubkey_record_from_private answers) when it is 0
// modulo q, which would sign with a zero scalar.
cr_result private_key_check(const std::uint8_t private_key[32], int set);

}  // namespace core
