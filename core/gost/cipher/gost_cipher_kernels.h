// The engine's hot loops: CFB encipherment and decipherment and the
// imitation value over whole 8-byte blocks, on the expanded S-box. Internal
// to the engine (gost_cipher.cpp); they allocate nothing and keep the key
// in a local copy that they wipe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gost/cipher/gost28147_block.h"

namespace gost_cipher_detail {

inline std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// CFB encipherment of `blocks` blocks from `src` to `dst` (the same buffer
// or disjoint). (r1, r2) is the register: the synchro on entry (N1, N2 of
// its bytes), the last cipher block on return.
void cfb_encrypt(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t& r1,
                 std::uint32_t& r2, const std::uint8_t* src, std::uint8_t* dst, std::size_t blocks);

// CFB decipherment: block i of `dst` = block i of `src` XOR the encipherment
// of block i - 1 of `src` (of the register for i = 0). The blocks are
// independent, so several go through the rounds interleaved. `src` and `dst`
// may be the same buffer, and `dst` may lie up to 8 bytes before `src`
// (deciphering synchro + cipher text in place onto the synchro).
void cfb_decrypt(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t& r1,
                 std::uint32_t& r2, const std::uint8_t* src, std::uint8_t* dst, std::size_t blocks);

// Folds `length` bytes into the imitation register (r1, r2), zero-filling a
// short last block. An empty input changes nothing.
void imito(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t& r1,
           std::uint32_t& r2, const std::uint8_t* data, std::size_t length);

// CFB encipherment as above, each plain block also folded into the
// imitation register (m[0], m[1]); the two chains are independent, so their
// rounds interleave. r is the feedback register.
void cfb_encrypt_imito(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t r[2],
                       std::uint32_t m[2], const std::uint8_t* src, std::uint8_t* dst, std::size_t blocks);

// CFB decipherment as above, each plain block also folded into the
// imitation register: two blocks are deciphered side by side while the
// imitation rounds of the two before them run beside their rounds.
void cfb_decrypt_imito(const gost28147_table& table, const std::uint32_t key[8], std::uint32_t r[2],
                       std::uint32_t m[2], const std::uint8_t* src, std::uint8_t* dst, std::size_t blocks);

}  // namespace gost_cipher_detail
