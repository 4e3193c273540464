// The two modes that only key loading runs (15 and 21); internal to the
// engine's own files.
#pragma once

#include <cstdint>

#include "core/gost/cipher/gost_cipher.h"

namespace gost_cipher_detail {

// Mode 15: the S-box from its 64 packed bytes, and its expanded table.
void load_sbox(gost_cipher_ctx* ctx, const std::uint8_t packed[GOST_CIPHER_SBOX_SIZE]);

// Mode 21: slot 0 moves into slot 2, and slot 0 is filled with bytes 0x01.
void move_0_to_2(gost_cipher_ctx* ctx);

}  // namespace gost_cipher_detail
