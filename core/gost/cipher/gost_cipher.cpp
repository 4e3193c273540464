// The engine's interpreter: key modes on a 32-byte (or 4-byte) buffer, data
// modes through the context's two buffers or straight between the caller's.
#include "core/gost/cipher/gost_cipher.h"

#include <cstring>

#include "core/gost/cipher/gost_cipher_internal.h"
#include "core/gost/cipher/gost_cipher_kernels.h"
#include "platform/secure_wipe.h"

using gost_cipher_detail::load32;
using gost_cipher_detail::store32;

namespace {

// K0 comes from bytes 0-3 with the lowest byte first, so bytes 01 02 03 04 give K0 = 0x04030201.
// Exactly 32 bytes are read.
void slot_from_bytes(std::uint32_t slot[8], const std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) slot[i] = load32(bytes + 4 * i);
}

// Inverse of slot_from_bytes: a slot loaded from 32 bytes comes back as the same 32 bytes.
void slot_to_bytes(const std::uint32_t slot[8], std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) store32(bytes + 4 * i, slot[i]);
}

// Deciphers the 32 input bytes (ECB) with slot `with` into slot `into`: the
// output bytes of block i become key bytes 8i..8i+7.
void unwrap(gost_cipher_ctx* ctx, int with, int into) {
  // The deciphered words gather here and reach the slot in one copy after the fourth block; the
  // local copy is then wiped because it is a plain key.
  std::uint32_t result[8];
  for (int i = 0; i < 4; ++i) {
    std::uint32_t n1 = load32(ctx->in + 8 * i);
    std::uint32_t n2 = load32(ctx->in + 8 * i + 4);
    gost28147_decrypt(ctx->table, ctx->key[with], n1, n2);
    result[2 * i] = n1;
    result[2 * i + 1] = n2;
  }
  std::memcpy(ctx->key[into], result, sizeof result);
  platform::secure_wipe(result, sizeof result);
  // The block register is left at zero. Nothing is written to ctx->out, so the caller of
  // gost_cipher_op gets its enciphered bytes back unchanged.
  ctx->n1 = ctx->n2 = 0;
}

// Enciphers slot `what` (ECB) with slot `with` into the 32 output bytes.
void wrap(gost_cipher_ctx* ctx, int what, int with) {
  // The four blocks are enciphered independently, without chaining: slot words 0 and 1 make output
  // bytes 0-7, words 6 and 7 make bytes 24-31. The slot itself is only read.
  for (int i = 0; i < 4; ++i) {
    std::uint32_t n1 = ctx->key[what][2 * i];
    std::uint32_t n2 = ctx->key[what][2 * i + 1];
    gost28147_encrypt(ctx->table, ctx->key[with], n1, n2);
    store32(ctx->out + 8 * i, n1);
    store32(ctx->out + 8 * i + 4, n2);
  }
  ctx->out_pos = 32;
}

// The check value of slot `what` under slot `with`: the imitation value of
// its 32 bytes, into output bytes 0-3.
void check(gost_cipher_ctx* ctx, int what, int with) {
  std::uint32_t n1 = 0;
  std::uint32_t n2 = 0;
  // Each 8-byte half-pair is XORed into the register before its 16 rounds, so the value depends on
  // all four pairs and on their order.
  for (int i = 0; i < 4; ++i) {
    n1 ^= ctx->key[what][2 * i];
    n2 ^= ctx->key[what][2 * i + 1];
    gost28147_imito(ctx->table, ctx->key[with], n1, n2);
  }
  // Only N1 is the check value; N2 is dropped. Output bytes from 4 on keep what gost_cipher_op
  // copied there, which is what mode 19 returns in bytes 4-31.
  store32(ctx->out, n1);
  ctx->out_pos = 4;
  ctx->n1 = ctx->n2 = 0;
}

// The helpers take their slots in different orders: unwrap gets the deciphering slot first and the
// target second, while wrap and check get the subject first and the key second. Mode 4 is
// therefore unwrap(1, 0), but mode 5 is wrap(0, 1).
bool run_key_mode(gost_cipher_ctx* ctx, int mode) {
  switch (mode) {
    case GOST_CIPHER_UNWRAP_0_WITH_1: unwrap(ctx, 1, 0); return true;
    case GOST_CIPHER_WRAP_0_WITH_1: wrap(ctx, 0, 1); return true;
    case GOST_CIPHER_UNWRAP_1_WITH_2: unwrap(ctx, 2, 1); return true;
    case GOST_CIPHER_WRAP_1_WITH_2: wrap(ctx, 1, 2); return true;
    case GOST_CIPHER_UNWRAP_0_WITH_2: unwrap(ctx, 2, 0); return true;
    case GOST_CIPHER_WRAP_0_WITH_2: wrap(ctx, 0, 2); return true;
    case GOST_CIPHER_LOAD_0: slot_from_bytes(ctx->key[0], ctx->in); return true;
    case GOST_CIPHER_LOAD_1: slot_from_bytes(ctx->key[1], ctx->in); return true;
    case GOST_CIPHER_LOAD_2: slot_from_bytes(ctx->key[2], ctx->in); return true;
    case GOST_CIPHER_CHECK_0_WITH_1: check(ctx, 0, 1); return true;
    case GOST_CIPHER_CHECK_1_WITH_2: check(ctx, 1, 2); return true;
    case GOST_CIPHER_CHECK_1_WITH_0: check(ctx, 1, 0); return true;
    case GOST_CIPHER_CHECK_0_WITH_2: check(ctx, 0, 2); return true;
    default: return false;
  }
}

// These ranges must match the cases of run_key_mode, since gost_cipher_op relies on this test and
// ignores that function's result. Modes 10, 11, 15 and 16 fall in the gaps.
bool is_key_mode(int mode) {
  return (mode >= GOST_CIPHER_UNWRAP_0_WITH_1 && mode <= GOST_CIPHER_WRAP_0_WITH_2) ||
         (mode >= GOST_CIPHER_LOAD_0 && mode <= GOST_CIPHER_LOAD_2) ||
         (mode >= GOST_CIPHER_CHECK_0_WITH_1 && mode <= GOST_CIPHER_CHECK_0_WITH_2);
}

// The bytes a data mode reads and writes for `length`; false when the mode
// is not a data mode or would write another number of bytes than the call
// promises (it pads a short block to 8 bytes; mode 16 yields nothing for no
// data).
bool data_plan(int mode, std::int32_t length, std::int64_t* in_bytes, std::int32_t* out_bytes) {
  if (length < 0) return false;
  switch (mode) {
    case GOST_CIPHER_CFB_ENCRYPT:
      *in_bytes = length;
      *out_bytes = length;
      return length % 8 == 0;
    // The sum is taken in 64 bits because it can pass the 32-bit range: length 2147483640 is a
    // multiple of 8 but needs 2147483648 input bytes, which the callers then reject.
    case GOST_CIPHER_CFB_DECRYPT:
      *in_bytes = static_cast<std::int64_t>(length) + 8;
      *out_bytes = length;
      return length % 8 == 0;
    case GOST_CIPHER_IMITO:
      *in_bytes = length;
      *out_bytes = 4;
      return length > 0;
    default:
      return false;
  }
}

// Runs a data mode whose plan passed, from `in` (in_bytes) to `out`. `in` and
// `out` are the same or disjoint.
void run_data_mode(gost_cipher_ctx* ctx, int mode, const std::uint8_t* in, std::uint8_t* out,
                   std::int32_t in_bytes) {
  const std::uint32_t* key = ctx->key[0];
  std::uint32_t r1 = 0;
  std::uint32_t r2 = 0;
  switch (mode) {
    case GOST_CIPHER_CFB_ENCRYPT:
      // Without this return the block count below would be 0 / 8 - 1, a huge value once converted
      // to size_t. The registers keep their earlier values.
      if (in_bytes == 0) return;
      r1 = load32(in);
      r2 = load32(in + 4);
      // The synchro leads the output unciphered. It is skipped when both pointers are equal, as
      // memcpy must not be given overlapping ranges.
      if (out != in) std::memcpy(out, in, 8);
      // The synchro is not counted as a block: 24 input bytes give 24 / 8 - 1 = 2 enciphered
      // blocks.
      gost_cipher_detail::cfb_encrypt(ctx->table, key, r1, r2, in + 8, out + 8,
                                      static_cast<std::size_t>(in_bytes / 8 - 1));
      ctx->feedback1 = r1;
      ctx->feedback2 = r2;
      break;
    case GOST_CIPHER_CFB_DECRYPT:
      r1 = load32(in);
      r2 = load32(in + 4);
      // Output starts at `out` itself, so in place each plain block lands 8 bytes before its
      // cipher block; the kernel reads cipher blocks before writing over them. With only a
      // synchro, the count is 0 and the feedback becomes the synchro.
      gost_cipher_detail::cfb_decrypt(ctx->table, key, r1, r2, in + 8, out,
                                      static_cast<std::size_t>(in_bytes / 8 - 1));
      ctx->feedback1 = r1;
      ctx->feedback2 = r2;
      break;
    case GOST_CIPHER_IMITO:
      // The register starts at zero, and the kernel fills a short last block with zero bytes: 13
      // bytes run as one full block and one of 5 data bytes plus 3 zeros.
      gost_cipher_detail::imito(ctx->table, key, r1, r2, in, static_cast<std::size_t>(in_bytes));
      store32(out, r1);
      break;
    default:
      break;
  }
  ctx->n1 = r1;
  ctx->n2 = r2;
}

}  // namespace

int gost_cipher_op(gost_cipher_ctx* ctx, int mode, std::uint8_t* buffer) {
  if (!is_key_mode(mode)) return GOST_CIPHER_ERR_MODE;
  // Mode 19 is absent from this list on purpose of its 32-byte buffer, although its check value
  // also takes only 4 bytes.
  const std::int32_t size = mode == GOST_CIPHER_CHECK_0_WITH_1 ||
                                    mode == GOST_CIPHER_CHECK_1_WITH_2 ||
                                    mode == GOST_CIPHER_CHECK_0_WITH_2
                                ? 4
                                : 32;
  std::memcpy(ctx->in, buffer, static_cast<std::size_t>(size));
  // Seeding the output with the input is what lets load and unwrap modes, which write no output,
  // return the buffer as it came.
  std::memcpy(ctx->out, buffer, static_cast<std::size_t>(size));
  ctx->in_pos = 0;
  ctx->in_len = size;
  ctx->out_pos = 0;
  run_key_mode(ctx, mode);
  std::memcpy(buffer, ctx->out, static_cast<std::size_t>(size));
  // Key material passes through here: it does not stay.
  platform::secure_wipe(ctx->in, 32);
  // Both wipes cover 32 bytes, the largest size used here, even after a 4-byte mode.
  platform::secure_wipe(ctx->out, 32);
  return GOST_CIPHER_OK;
}

int gost_cipher_process(gost_cipher_ctx* ctx, int mode, const void* in, void* out,
                        std::int32_t length) {
  std::int64_t in_bytes = 0;
  std::int32_t out_bytes = 0;
  // The buffer limit counts the synchro, so mode 3 accepts a length of at most 16392, while modes
  // 1 and 16 accept 16400.
  if (!data_plan(mode, length, &in_bytes, &out_bytes) || in_bytes > GOST_CIPHER_BUFFER_SIZE) {
    return GOST_CIPHER_ERR_LENGTH;
  }
  const std::int32_t n = static_cast<std::int32_t>(in_bytes);
  // All input is copied before any output is written, which is why the caller's ranges may
  // overlap. With no input, `in` is not touched.
  if (n > 0) std::memmove(ctx->in, in, static_cast<std::size_t>(n));
  ctx->in_pos = 0;
  ctx->in_len = n;
  run_data_mode(ctx, mode, ctx->in, ctx->out, n);
  ctx->in_pos = n;
  ctx->out_pos = out_bytes;
  if (out_bytes > 0) std::memmove(out, ctx->out, static_cast<std::size_t>(out_bytes));
  return GOST_CIPHER_OK;
}

int gost_cipher_process_direct(gost_cipher_ctx* ctx, int mode, const void* in, void* out,
                               std::int32_t length) {
  std::int64_t in_bytes = 0;
  std::int32_t out_bytes = 0;
  // The block count is derived from a 32-bit size, so an input beyond INT32_MAX is refused before
  // the narrowing cast below.
  if (!data_plan(mode, length, &in_bytes, &out_bytes) || in_bytes > INT32_MAX) {
    return GOST_CIPHER_ERR_LENGTH;
  }
  run_data_mode(ctx, mode, static_cast<const std::uint8_t*>(in), static_cast<std::uint8_t*>(out),
                static_cast<std::int32_t>(in_bytes));
  return GOST_CIPHER_OK;
}

void gost_cipher_wipe(gost_cipher_ctx* ctx) { platform::secure_wipe_object(*ctx); }

void gost_cipher_key_get(const gost_cipher_ctx* ctx, std::uint8_t out[GOST_CIPHER_KEY_SIZE]) {
  slot_to_bytes(ctx->key[2], out);
}

void gost_cipher_work_key_get(const gost_cipher_ctx* ctx, std::uint8_t out[GOST_CIPHER_KEY_SIZE]) {
  slot_to_bytes(ctx->key[0], out);
}

void gost_cipher_key_set(gost_cipher_ctx* ctx, const std::uint8_t in[GOST_CIPHER_KEY_SIZE]) {
  slot_from_bytes(ctx->key[2], in);
}

void gost_cipher_key_to_second(gost_cipher_ctx* ctx) {
  std::memcpy(ctx->key[1], ctx->key[2], sizeof ctx->key[1]);
}

namespace gost_cipher_detail {

void load_sbox(gost_cipher_ctx* ctx, const std::uint8_t packed[GOST_CIPHER_SBOX_SIZE]) {
  for (int j = 0; j < 16; ++j) {
    const std::uint32_t w = load32(packed + 4 * j);
    // Each word holds entry j of all eight substitutions: for j = 0, the word 0x76543210 puts 0 in
    // s[0][0] and 7 in s[7][0].
    for (int k = 0; k < 8; ++k) ctx->sbox.s[k][j] = static_cast<std::uint8_t>(w >> (4 * k) & 15);
  }
  // The rounds read only the expanded table, so a changed S-box has no effect until this runs.
  gost28147_expand(ctx->sbox, ctx->table);
}

void move_0_to_2(gost_cipher_ctx* ctx) {
  // The copy must come before the fill, or slot 2 would receive the 0x01 bytes. Afterwards slot 0
  // needs a new key before data modes can use one.
  std::memcpy(ctx->key[2], ctx->key[0], sizeof ctx->key[2]);
  std::memset(ctx->key[0], 0x01, sizeof ctx->key[0]);
}

}  // namespace gost_cipher_detail
