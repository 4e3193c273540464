// A cipher-feedback stream with a running imitation value over its plain
// text, both under slot 0 of a keyed context: the form of enciphered
// messages, whose chunks go through the stream one after the other. The
// caller keeps the two registers between calls, so one context can serve
// whatever key slot 0 holds at each call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gost/cipher/gost_cipher.h"

struct gost_cipher_stream_regs {
  std::uint32_t cfb[2];  // the feedback register: N1, N2 of the last cipher block (or synchro)
  std::uint32_t mac[2];  // the imitation register: N1, N2 after the last folded block
};

// The feedback register from 8 synchro bytes, and back.
void gost_cipher_stream_set_synchro(gost_cipher_stream_regs* regs, const std::uint8_t synchro[8]);
void gost_cipher_stream_get_synchro(const gost_cipher_stream_regs* regs, std::uint8_t synchro[8]);

// Enciphers `blocks` whole blocks from `in` to `out` (the same buffer or
// disjoint) in CFB with slot 0 and folds the plain blocks into the
// imitation register.
void gost_cipher_stream_encrypt(gost_cipher_ctx* ctx, gost_cipher_stream_regs* regs, const std::uint8_t* in,
                                std::uint8_t* out, std::size_t blocks);

// Deciphers `blocks` whole blocks and folds the plain blocks they give.
void gost_cipher_stream_decrypt(gost_cipher_ctx* ctx, gost_cipher_stream_regs* regs, const std::uint8_t* in,
                                std::uint8_t* out, std::size_t blocks);

// Folds `length` bytes into the imitation register alone, the last block
// zero-filled.
void gost_cipher_stream_fold(gost_cipher_ctx* ctx, gost_cipher_stream_regs* regs, const std::uint8_t* data,
                             std::size_t length);
