// The master key (64 random bytes) and its 108-byte record under the main
// key, the content of the file the programs call "mask.key":
//
//   0 wrapped transport key W (32): the working key is W deciphered under the main key
//   32 check value of the working key under the main key (4)
//   36 imitation value of the master key under the working key (4)
//   40 random bytes (4)
//   44 the master key, CFB-enciphered under the working key, bytes 36-43 the synchro (64)
#pragma once

#include <cstdint>

#include "core/cr_api.h"
#include "core/gost/cipher/gost_cipher.h"

constexpr int MASTER_KEY_SIZE = 64;
constexpr int MASTER_KEY_RECORD_SIZE = 108;

namespace core {

// Opens a record with `main` (a cipher keyed with the main key, which stays
// in its slot 2): 6 when the working key's check value or the master key's
// imitation value does not match. Slots 0 and 1 are cleared afterwards.
cr_result master_key_record_open(gost_cipher_ctx* main, const std::uint8_t record[MASTER_KEY_RECORD_SIZE],
                                 std::uint8_t master_key[MASTER_KEY_SIZE]);

// Builds a record for the master key from 36 random bytes (W, then the 4
// random bytes of the record). 44, with the record zeroed, when the cipher
// fails 10 times.
cr_result master_key_record_build_from(gost_cipher_ctx* main, const std::uint8_t master_key[MASTER_KEY_SIZE],
                                       const std::uint8_t random[36],
                                       std::uint8_t record[MASTER_KEY_RECORD_SIZE]);

// The same with random bytes drawn from the generator (its code on failure).
cr_result master_key_record_build(gost_cipher_ctx* main, const std::uint8_t master_key[MASTER_KEY_SIZE],
                                  std::uint8_t record[MASTER_KEY_RECORD_SIZE]);

}  // namespace core
