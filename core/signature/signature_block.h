// The signature block: a 64-byte signature and the signer's key identifier,
// appended after the bytes it covers and found from the end by its trailer.
// All integers little-endian; n is the identifier length, 1 to 32:
//
//   0      check word (2)
//   2      signature, r then s (64)
//   66     key identifier, no terminating zero (n)
//   66+n   n (1)
//   67+n   "NIMB" (4)
//
// The check word is the negation (mod 65536) of crc16_raw over the
// signature and identifier bytes, so that crc + word = 0 mod 65536.
// Blocks stack: block 1 is the last n + 71 bytes, block k + 1 ends where
// block k starts, and each covers every byte before its start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"

constexpr int SIGNATURE_SIZE = 64;
constexpr int DIGEST_SIZE = 32;
constexpr int SIGN_BLOCK_OVERHEAD = 71;  // everything but the identifier
constexpr int SIGN_BLOCK_TRAILER = 5;    // the length byte and "NIMB"
constexpr int SIGN_BLOCK_MAX = KEY_ID_FIELD_SIZE + SIGN_BLOCK_OVERHEAD;

// A block as read, or as it is to be written.
struct signature_block {
  std::uint8_t signature[SIGNATURE_SIZE] = {};
  char id[KEY_ID_FIELD_SIZE + 1] = {};  // with its terminating zero
  int id_length = 0;                    // 1..32

  int size() const { return id_length + SIGN_BLOCK_OVERHEAD; }
};

namespace core {

// The check word stored for these bytes (the signature followed by the
// identifier): 65536 - crc16_raw, modulo 65536.
std::uint16_t signature_check_word(const std::uint8_t* bytes, std::size_t length);

// Makes a block of the signature and the identifier's bytes up to its first
// zero, at most `id_limit` (and never more than 32). 32 when that leaves no
// identifier: a block with n = 0 could never be read back.
cr_result signature_block_make(const std::uint8_t signature[SIGNATURE_SIZE], const char* id, int id_limit,
                               signature_block* block);

// Writes the block's block.size() bytes in stored order.
void signature_block_encode(const signature_block& block, std::uint8_t out[SIGN_BLOCK_MAX]);

// The identifier length a block's last five bytes announce: 1..32 when they
// are a length byte in range followed by "NIMB", else 0.
int signature_block_trailer(const std::uint8_t trailer[SIGN_BLOCK_TRAILER]);

// Decodes the n + 71 stored bytes of a block whose trailer announced n:
// 11 when the check word does not match.
cr_result signature_block_decode(const std::uint8_t* bytes, int id_length, signature_block* block);

}  // namespace core
