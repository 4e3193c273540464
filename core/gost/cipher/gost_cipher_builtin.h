// The cipher engine's built-in values: one key record and one S-box record
// (they key the random generator, the self-test and the "test" main key),
// and the self-test's keys, seed and expected answers.
//
// The values live in gost_cipher_builtin.cpp, written by
// scripts/gen_gost_cipher_builtin.py. They are fixed for good: state files,
// record check values and keys kept under the "test" main key depend on them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE = 262;   // type 0x21, 8 parts
constexpr std::size_t GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE = 518;  // 8 parts
constexpr std::size_t GOST_CIPHER_SELFTEST_DATA_SIZE = 8200;       // synchro + 8192
constexpr std::size_t GOST_CIPHER_SELFTEST_TEXT_SIZE = 8192;

extern const std::uint8_t gost_cipher_builtin_key_record[GOST_CIPHER_BUILTIN_KEY_RECORD_SIZE];
extern const std::uint8_t gost_cipher_builtin_sbox_record[GOST_CIPHER_BUILTIN_SBOX_RECORD_SIZE];

// The self-test: two keys for the imitation values, the seed of its data
// generator, the two imitation values of the 8200 data bytes and the first
// 8192 bytes of the CFB encipherment's output (synchro, then cipher text).
extern const std::uint8_t gost_cipher_selftest_key1[32];
extern const std::uint8_t gost_cipher_selftest_key2[32];
extern const std::uint32_t gost_cipher_selftest_seed;
extern const std::uint32_t gost_cipher_selftest_imito1;
extern const std::uint32_t gost_cipher_selftest_imito2;
extern const std::uint8_t gost_cipher_selftest_text[GOST_CIPHER_SELFTEST_TEXT_SIZE];
