// The cipher stream of a message and its chained imitation value, under the
// message key in slot 0 of the message's engine.
//
// One CFB stream runs over all chunks; a chunk that is not a multiple of 8
// bytes is enciphered zero-filled and keeps only its own bytes, and after a
// chunk of 8 bytes or more the synchro is its last 8 enciphered bytes (a
// shorter chunk leaves it). The imitation value starts over the header's
// first 8 bytes; each chunk then gives V = imitation value of (the chunk's
// plain bytes, V as 4 bytes, zero bytes to a whole block).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gost/cipher/gost_cipher.h"
#include "core/gost/cipher/gost_cipher_stream.h"
#include "core/netcrypt/message_format.h"

namespace core::netcrypt {

class MessageStream {
 public:
  // Starts the stream on `ctx` (slot 0 the message key): V over `start`.
  void start(gost_cipher_ctx* ctx, const std::uint8_t synchro[SYNCHRO_SIZE], const std::uint8_t start[START_SIZE]);

  // A chunk, from `in` to `out` (the same buffer or disjoint).
  void encipher(const std::uint8_t* in, std::uint8_t* out, std::size_t length);
  void decipher(const std::uint8_t* in, std::uint8_t* out, std::size_t length);

  // Bytes enciphered under the current key; a key change restarts it.
  std::int64_t count() const { return count_; }
  void restart_count() { count_ = 0; }

  // The running imitation value, 4 bytes.
  void imitation(std::uint8_t out[CHECK_SIZE]) const;

  void wipe();

 private:
  void chain(const std::uint8_t* plain, std::size_t length);

  gost_cipher_ctx* ctx_ = nullptr;
  gost_cipher_stream_regs regs_ = {};
  std::uint32_t v_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace core::netcrypt
