// The key-protection value: the private key of a key bound to a password or
// to a carrier, computed when the key is made or loaded and never stored.
// It is the GOST R 34.11-94 digest of an 84-byte block:
//
//   0 label (12)   12 secret (8)   20 key identifier field (32)   52 stored value (32)
//
// The secret is the six password characters and two zero bytes for a file
// key, the carrier's ROM identifier for a carrier key.
#pragma once

#include <cstdint>

#include "core/pubkey/key_objects.h"

constexpr int KEY_LABEL_SIZE = 12;
constexpr int KEY_PROTECTION_BLOCK_SIZE = 84;
constexpr int KEY_SECRET_SIZE = 8;
// The stored 64 bytes of a key, in the order of the 69-byte key file: the
// stored value, then the key identifier field.
constexpr int STORED_KEY_SIZE = 64;

// The two labels. Every key file and every carrier key made so far is bound
// to them: they must never change.
extern const char key_label_file[KEY_LABEL_SIZE + 1];     // "ZARN-KEYFILE"
extern const char key_label_carrier[KEY_LABEL_SIZE + 1];  // "ZARN-CARRIER"

namespace core {

// The block's bytes for `label`, `secret` and the stored 64 bytes.
void key_protection_block(const char* label, const std::uint8_t secret[KEY_SECRET_SIZE],
                          const std::uint8_t stored[STORED_KEY_SIZE],
                          std::uint8_t block[KEY_PROTECTION_BLOCK_SIZE]);

// The digest of that block.
void key_protection_value(const char* label, const std::uint8_t secret[KEY_SECRET_SIZE],
                          const std::uint8_t stored[STORED_KEY_SIZE], std::uint8_t out[PRIVATE_KEY_SIZE]);

// A file key's: label key_label_file, the six password characters.
void key_protection_password(const char* password, const std::uint8_t stored[STORED_KEY_SIZE],
                             std::uint8_t out[PRIVATE_KEY_SIZE]);

}  // namespace core
