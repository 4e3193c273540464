// The GOST 28147-89 cipher engine: a context holding three 256-bit key slots
// and one S-box, and a small interpreter of numbered operations (modes) on
// keys and data.
//
// Byte order, everywhere: a block of 8 bytes is read as N1 = bytes 0-3 and
// N2 = bytes 4-7 (little-endian); an enciphered or deciphered block is
// written as N2 (bytes 0-3) then N1 (bytes 4-7) of the register after the
// 32 rounds; a key is eight words K0..K7, K0 = bytes 0-3, little-endian.
// The imitation value is N1 of the register after the last block's 16
// rounds, 4 bytes little-endian.
//
// A context is zero when created (value-initialise it), usable once
// gost_cipher_load_key succeeds, and wiped with gost_cipher_wipe before its
// memory goes. It is a plain structure without pointers: copying it copies a
// keyed engine. One context serves one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/gost/cipher/gost28147_block.h"

constexpr std::int32_t GOST_CIPHER_BUFFER_SIZE = 16400;  // bytes per operation, synchro included
constexpr std::size_t GOST_CIPHER_KEY_SIZE = 32;
constexpr std::size_t GOST_CIPHER_SBOX_SIZE = 64;  // packed S-box
constexpr std::size_t GOST_CIPHER_PASSWORD_MAX = 37;

// Modes: the numbers callers pass. Slot 0 serves the data modes.
enum gost_cipher_mode : int {
  GOST_CIPHER_CFB_ENCRYPT = 1,     // process: synchro + plain text -> synchro + cipher text
  GOST_CIPHER_CFB_DECRYPT = 3,     // process: synchro + cipher text -> plain text
  GOST_CIPHER_UNWRAP_0_WITH_1 = 4,  // op: decipher the buffer with slot 1 into slot 0
  GOST_CIPHER_WRAP_0_WITH_1 = 5,    // op: encipher slot 0 with slot 1 into the buffer
  GOST_CIPHER_UNWRAP_1_WITH_2 = 6,  // op: decipher the buffer with slot 2 into slot 1
  GOST_CIPHER_WRAP_1_WITH_2 = 7,    // op: encipher slot 1 with slot 2 into the buffer
  GOST_CIPHER_UNWRAP_0_WITH_2 = 8,  // op: decipher the buffer with slot 2 into slot 0
  GOST_CIPHER_WRAP_0_WITH_2 = 9,    // op: encipher slot 0 with slot 2 into the buffer
  GOST_CIPHER_LOAD_0 = 12,          // op: slot 0 = the buffer
  GOST_CIPHER_LOAD_1 = 13,          // op: slot 1 = the buffer
  GOST_CIPHER_LOAD_2 = 14,          // op: slot 2 = the buffer
  GOST_CIPHER_IMITO = 16,           // process: imitation value of the data, 4 bytes
  GOST_CIPHER_CHECK_0_WITH_1 = 17,  // op, 4-byte buffer: imitation value of slot 0 under slot 1
  GOST_CIPHER_CHECK_1_WITH_2 = 18,  // op, 4-byte buffer: slot 1 under slot 2
  GOST_CIPHER_CHECK_1_WITH_0 = 19,  // op, 32-byte buffer: slot 1 under slot 0 into bytes 0-3
  GOST_CIPHER_CHECK_0_WITH_2 = 20,  // op, 4-byte buffer: slot 0 under slot 2
};

// Results.
enum gost_cipher_result : int {
  GOST_CIPHER_OK = 0,
  GOST_CIPHER_ERR_LENGTH = 1,       // process: the mode would produce another length
  GOST_CIPHER_ERR_MODE = 1,         // op, process: a mode number this call does not run
  GOST_CIPHER_ERR_KEY_RECORD = 1,   // load: type outside 0x20..0x2F, no parts, or short
  GOST_CIPHER_ERR_SBOX_RECORD = 2,  // load: S-box record without parts, or short
  GOST_CIPHER_ERR_CHECK = 3,        // load: the key's check value differs
  GOST_CIPHER_ERR_PASSWORD = 4,     // load: password given for a plain key, or none for a protected one
};

struct gost_cipher_ctx {
  std::uint32_t n1;  // the block register
  std::uint32_t n2;
  std::uint32_t feedback1;  // the feedback mode's last cipher block
  std::uint32_t feedback2;
  std::uint32_t key[3][8];  // slots 0, 1, 2: key words K0..K7
  std::uint32_t work;       // round loop scratch
  gost28147_sbox sbox;      // s[k][j]: entry j of substitution k (k = 0: least significant nibble)
  std::uint8_t in[GOST_CIPHER_BUFFER_SIZE];
  std::uint8_t out[GOST_CIPHER_BUFFER_SIZE];
  std::int32_t in_pos;
  std::int32_t in_len;
  std::int32_t out_pos;
  gost28147_table table;  // `sbox` expanded; every S-box load refreshes it
};

// Key record: byte 0 type (0x20..0x2F; low nibble 0: stored under a password
// key), byte 1 number of parts n, bytes 2-5 check value (LE), then n parts of
// 32 bytes whose XOR is the stored key.
// S-box record: byte 1 number of parts n, bytes 0 and 2-5 not examined, then
// n parts of 64 bytes whose XOR is the packed S-box: sixteen LE words
// w0..w15, nibble k of word j = entry j of substitution k.
//
// Loads the S-box, then the key into slot 2 (deciphering it under the
// password key when the record is protected), and checks the key: the
// imitation value of 32 zero bytes under it must equal the record's check
// value. Records are read within the given sizes (trailing bytes ignored).
// The password is NUL-terminated (null = empty); at most 37 characters count.
// Returns GOST_CIPHER_OK, ERR_KEY_RECORD, ERR_SBOX_RECORD, ERR_CHECK or
// ERR_PASSWORD. On success slot 2 holds the key and slot 1 zeros (slot 0
// holds bytes 0x01 after a protected record); on failure the whole context
// is wiped to zero, as if never loaded.
int gost_cipher_load_key(gost_cipher_ctx* ctx, const std::uint8_t* key_record,
                         std::size_t key_record_size, const std::uint8_t* sbox_record,
                         std::size_t sbox_record_size, const char* password);

// Runs a key mode (4-9, 12-14, 17-20) in place on `buffer`: 4 bytes for
// modes 17, 18 and 20, else 32. The output starts as a copy of the buffer,
// so a mode that writes nothing, or fewer bytes, leaves the rest as given.
// Returns GOST_CIPHER_OK, or ERR_MODE (buffer untouched) for any other mode.
int gost_cipher_op(gost_cipher_ctx* ctx, int mode, std::uint8_t* buffer);

// Runs a data mode with slot 0 through the context's buffers. Reads `length`
// bytes (mode 1: synchro + plain text; mode 16: the data) or `length` + 8
// (mode 3: synchro + cipher text); writes `length` bytes (modes 1, 3) or 4
// (mode 16). Returns GOST_CIPHER_OK, or ERR_LENGTH with nothing written when
// the mode would produce another number of bytes (a length not a multiple
// of 8 for modes 1 and 3, none for mode 16), when the input exceeds
// GOST_CIPHER_BUFFER_SIZE or `length` is negative, or for another mode.
// `in` and `out` may overlap in any way.
int gost_cipher_process(gost_cipher_ctx* ctx, int mode, const void* in, void* out,
                        std::int32_t length);

// The same results and bytes as gost_cipher_process, straight from `in` to
// `out` without the copies through the context's buffers and without the
// 16400-byte limit. `in` and `out` must be the same or not overlap at all;
// mode 3 also takes `out` = `in` + 8 (plain text over the cipher text).
int gost_cipher_process_direct(gost_cipher_ctx* ctx, int mode, const void* in, void* out,
                               std::int32_t length);

// The header of a key or S-box record, and the XOR of its parts of
// `part_size` bytes into `value`. False, with `value` untouched, for a
// record without parts or shorter than its parts.
struct gost_cipher_record_header {
  std::uint8_t type;  // the S-box record's length byte
  std::uint8_t parts;
  std::uint32_t check;
};
bool gost_cipher_record_value(const std::uint8_t* record, std::size_t record_size, std::size_t part_size,
                              gost_cipher_record_header* header, std::uint8_t* value);

// Zeroes the whole context (slots, S-box, buffers, registers).
void gost_cipher_wipe(gost_cipher_ctx* ctx);

// Slot 2 out, slot 2 in, and slot 2 copied into slot 1.
void gost_cipher_key_get(const gost_cipher_ctx* ctx, std::uint8_t out[GOST_CIPHER_KEY_SIZE]);
void gost_cipher_key_set(gost_cipher_ctx* ctx, const std::uint8_t in[GOST_CIPHER_KEY_SIZE]);
void gost_cipher_key_to_second(gost_cipher_ctx* ctx);

// Slot 0 out: a key unwrapped under one engine's main key and S-box, to be
// wrapped again by another engine.
void gost_cipher_work_key_get(const gost_cipher_ctx* ctx, std::uint8_t out[GOST_CIPHER_KEY_SIZE]);

// The 32-byte key packed from a non-empty password (its first 37
// characters, repeated to fill 38 bytes, then bytes 32..36 folded bit by bit
// into bytes 0..34). gost_cipher_load_key uses it for protected records; the
// main-key generator uses it to protect new records.
void gost_cipher_password_key(const char* password, std::uint8_t key[GOST_CIPHER_KEY_SIZE]);

// Known-answer self-test with the built-in records: 0, a code 2000..2008
// (CR_SELFTEST_CIPHER + step), or the key loading's code when the built-in
// records do not load.
int gost_cipher_self_test();

// What the self-test runs on; gost_cipher_self_test uses the built-in set.
struct gost_cipher_selftest_values {
  const std::uint8_t* key_record;
  std::size_t key_record_size;
  const std::uint8_t* sbox_record;
  std::size_t sbox_record_size;
  const std::uint8_t* key1;  // 32 bytes
  const std::uint8_t* key2;  // 32 bytes
  std::uint32_t seed;
  std::uint32_t imito1;
  std::uint32_t imito2;
  const std::uint8_t* text;  // 8192 bytes
};

gost_cipher_selftest_values gost_cipher_builtin_selftest_values();
int gost_cipher_self_test_with(const gost_cipher_selftest_values& values);
