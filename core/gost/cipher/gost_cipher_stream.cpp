/*
 * Adapts the CFB and imitation kernels to a context and a pair of caller-held registers. Set the
 * synchro and clear the imitation register first, then pass the chunks in message order, since
 * each call continues from the registers the previous one left. The context supplies the expanded
 * S-box and the key in slot 0.
 */
#include "core/gost/cipher/gost_cipher_stream.h"

#include "core/gost/cipher/gost_cipher_kernels.h"

using gost_cipher_detail::load32;
using gost_cipher_detail::store32;

void gost_cipher_stream_set_synchro(gost_cipher_stream_regs* regs, const std::uint8_t synchro[8]) {
  regs->cfb[0] = load32(synchro);
  regs->cfb[1] = load32(synchro + 4);
}

void gost_cipher_stream_get_synchro(const gost_cipher_stream_regs* regs, std::uint8_t synchro[8]) {
  store32(synchro, regs->cfb[0]);
  store32(synchro + 4, regs->cfb[1]);
}

void gost_cipher_stream_encrypt(gost_cipher_ctx* ctx, gost_cipher_stream_regs* regs, const std::uint8_t* in,
                                std::uint8_t* out, std::size_t blocks) {
  gost_cipher_detail::cfb_encrypt_imito(ctx->table, ctx->key[0], regs->cfb, regs->mac, in, out, blocks);
}

void gost_cipher_stream_decrypt(gost_cipher_ctx* ctx, gost_cipher_stream_regs* regs, const std::uint8_t* in,
                                std::uint8_t* out, std::size_t blocks) {
  gost_cipher_detail::cfb_decrypt_imito(ctx->table, ctx->key[0], regs->cfb, regs->mac, in, out, blocks);
}

void gost_cipher_stream_fold(gost_cipher_ctx* ctx, gost_cipher_stream_regs* regs, const std::uint8_t* data,
                             std::size_t length) {
  // A short block is zero-filled at once, so a length that is not a multiple of 8 belongs only at
  // the end of a message.
  gost_cipher_detail::imito(ctx->table, ctx->key[0], regs->mac[0], regs->mac[1], data, length);
}
