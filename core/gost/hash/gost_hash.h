// GOST R 34.11-94 hash: the incremental state and its functions.
//
// Everything is little-endian: byte 0 of a 256-bit block, of H, of the sum
// and of the digest is the least significant. The digest is the 32 bytes of
// H in that order (the byte order of OpenSSL's md_gost94).
//
// The core always hashes with the CryptoPro parameter set (RFC 4357,
// id-GostR3411-94-CryptoProParamSet). The *_with variants take any other
// expanded S-box set, e.g. the test parameter set of the standard.
//
// The state functions cannot fail and check nothing: the caller passes valid
// pointers and a non-negative length (the hash object rejects a negative one
// before it gets here; here it is ignored like a zero length).
#pragma once

#include <cstdint>

#include "core/gost/cipher/gost28147_block.h"

using gost_hash_table = gost28147_table;

constexpr int GOST_HASH_SIZE = 32;

// The incremental state: a plain structure owned by the caller; no allocation.
// H and the sum are kept as four 64-bit parts, least significant first.
struct gost_hash_state {
  std::uint64_t count;       // bytes absorbed so far
  std::uint64_t h[4];        // chaining value H (starts at zero)
  std::uint64_t sum[4];      // sum of all blocks modulo 2^256
  std::uint8_t block[32];    // the partial block
  std::int32_t filled;       // bytes in `block`, 0..31 between calls
  const gost_hash_table* table;  // the set in use; set by every update and final
};

// id-GostR3411-94-CryptoProParamSet and id-GostR3411-94-TestParamSet, as
// substitutions and expanded.
extern const gost28147_sbox gost_hash_sbox_cryptopro;
extern const gost28147_sbox gost_hash_sbox_test;
extern const gost_hash_table gost_hash_table_cryptopro;
extern const gost_hash_table gost_hash_table_test;

void gost_hash_init(gost_hash_state* state);

// Absorbs `length` bytes with the CryptoPro set (0 changes nothing).
void gost_hash_update(const void* data, std::int32_t length, gost_hash_state* state);

// Finishes with the CryptoPro set and writes the digest. The state is spent:
// neither reset nor usable for further updates.
void gost_hash_final(std::uint8_t digest[GOST_HASH_SIZE], gost_hash_state* state);

// The same with another set; one state must keep to one set.
void gost_hash_update_with(const gost_hash_table& table, const void* data, std::int32_t length,
                           gost_hash_state* state);
void gost_hash_final_with(const gost_hash_table& table, std::uint8_t digest[GOST_HASH_SIZE],
                          gost_hash_state* state);

// The final of the file-hash checker: the same, except that an empty
// message gets no all-zero block either (only the length and the sum).
void gost_hash_final_no_empty_block_with(const gost_hash_table& table, std::uint8_t digest[GOST_HASH_SIZE],
                                         gost_hash_state* state);

// The two published messages of the CryptoPro set and their digests, for
// every known-answer test of this hash.
struct gost_hash_known_answer {
  const char* message;
  std::int32_t length;
  const std::uint8_t* digest;
};
extern const gost_hash_known_answer gost_hash_known_answers[2];

// Known-answer test with the CryptoPro set: 0 when both messages give their
// published digests, else 3001 or 3002 for the first that does not.
int gost_hash_self_test();

// The same known answers computed with `table` (a damaged copy of the
// CryptoPro table must fail).
int gost_hash_self_test_with(const gost_hash_table& table);
