/*
 * Enciphers or deciphers a message chunk by chunk while chaining its imitation value. The cipher
 * registers carry the CFB state from chunk to chunk, whereas the MAC registers restart with each
 * one and the previous result enters through v_. Start has to come first, and both sides must cut
 * the message into the same chunks, since the borders shape both the synchro and the imitation
 * value.
 */
#include "core/netcrypt/message_stream.h"

#include <cstring>

#include "base/byte_writer.h"
#include "platform/secure_wipe.h"

namespace core::netcrypt {
namespace {

constexpr std::size_t BLOCK = 8;

}  // namespace

void MessageStream::start(gost_cipher_ctx* ctx, const std::uint8_t synchro[SYNCHRO_SIZE],
                          const std::uint8_t start[START_SIZE]) {
  // The engine is not owned and has to outlive the stream; its slot 0 can be given another key
  // between chunks.
  ctx_ = ctx;
  count_ = 0;
  gost_cipher_stream_set_synchro(&regs_, synchro);
  regs_.mac[0] = regs_.mac[1] = 0;
  gost_cipher_stream_fold(ctx_, &regs_, start, START_SIZE);
  v_ = regs_.mac[0];
}

// The imitation value's tail: the chunk's last partial block (if any), V
// after it, zero-filled; the whole blocks were folded on the way.
void MessageStream::chain(const std::uint8_t* plain_tail, std::size_t tail) {
  // The tail is at most 7 bytes, so with the 4 bytes of V at most 11 of these 16 are used.
  std::uint8_t last[2 * BLOCK] = {};
  std::memcpy(last, plain_tail, tail);
  ByteWriter(last + tail, CHECK_SIZE).put_u32_le(v_);
  gost_cipher_stream_fold(ctx_, &regs_, last, tail + CHECK_SIZE);
  v_ = regs_.mac[0];
  platform::secure_wipe(last, sizeof last);
}

void MessageStream::encipher(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
  const std::size_t whole = length / BLOCK;
  const std::size_t tail = length % BLOCK;
  regs_.mac[0] = regs_.mac[1] = 0;
  gost_cipher_stream_encrypt(ctx_, &regs_, in, out, whole);
  std::uint8_t plain_tail[BLOCK] = {};
  if (tail > 0) {
    std::memcpy(plain_tail, in + whole * BLOCK, tail);
    std::uint8_t block[BLOCK];
    std::memcpy(block, plain_tail, BLOCK);
    // Enciphering the padded block also folds it into the MAC. The saved value is put back because
    // chain folds the tail together with V instead.
    const gost_cipher_stream_regs before = regs_;
    gost_cipher_stream_encrypt(ctx_, &regs_, block, block, 1);
    std::memcpy(out + whole * BLOCK, block, tail);
    regs_.mac[0] = before.mac[0];
    regs_.mac[1] = before.mac[1];
    if (length >= BLOCK) {
      // For a 13-byte chunk the synchro becomes enciphered bytes 5 to 12, which straddle the whole
      // block and the tail.
      gost_cipher_stream_set_synchro(&regs_, out + length - BLOCK);
    } else {
      regs_.cfb[0] = before.cfb[0];
      regs_.cfb[1] = before.cfb[1];
    }
  }
  chain(plain_tail, tail);
  platform::secure_wipe(plain_tail, sizeof plain_tail);
  count_ += static_cast<std::int64_t>(length);
}

void MessageStream::decipher(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
  const std::size_t whole = length / BLOCK;
  const std::size_t tail = length % BLOCK;
  std::uint8_t last_cipher[BLOCK] = {};
  // Saved before anything is written, because out may be the same buffer as in and the enciphered
  // bytes would be gone.
  if (length >= BLOCK) std::memcpy(last_cipher, in + length - BLOCK, BLOCK);
  std::uint8_t block[BLOCK] = {};
  if (tail > 0) std::memcpy(block, in + whole * BLOCK, tail);
  regs_.mac[0] = regs_.mac[1] = 0;
  gost_cipher_stream_decrypt(ctx_, &regs_, in, out, whole);
  if (tail > 0) {
    const gost_cipher_stream_regs before = regs_;
    gost_cipher_stream_decrypt(ctx_, &regs_, block, block, 1);
    std::memcpy(out + whole * BLOCK, block, tail);
    // Undoes the padded block's effect on both the CFB and the MAC registers; a chunk shorter than
    // 8 bytes thus leaves the synchro as it was.
    regs_ = before;
    if (length >= BLOCK) gost_cipher_stream_set_synchro(&regs_, last_cipher);
  }
  // The imitation value covers plain bytes, so the tail is taken from the output here.
  chain(out + whole * BLOCK, tail);
  platform::secure_wipe(block, sizeof block);
  count_ += static_cast<std::int64_t>(length);
}

void MessageStream::imitation(std::uint8_t out[CHECK_SIZE]) const { ByteWriter(out, CHECK_SIZE).put_u32_le(v_); }

void MessageStream::wipe() {
  // The engine pointer stays, but the stream needs a new start before it is used again.
  platform::secure_wipe_object(regs_);
  v_ = 0;
  count_ = 0;
}

}  // namespace core::netcrypt
