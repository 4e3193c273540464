// The private key file and its older forms, all little-endian:
//
//   69 bytes (written): 0 stored value (32)   32 key identifier field (32)
//                       64 parameter-set letter   65 check value (4)
//   66 bytes (older):   stored value, identifier field, two check bytes
//   64 bytes (older):   identifier field, then stored value
//
// The older forms carry letter B. The check value is record_check_value
// over the private key and the identifier field; the two check bytes of the
// 66-byte form fold those same 64 bytes: c0 XOR the even-positioned bytes
// gives 0, c1 XOR the odd-positioned ones gives 2.
#pragma once

#include <cstdint>
#include <string>

#include "core/cr_api.h"
#include "core/signkey/key_protection.h"

constexpr int KEY_FILE_SIZE = 69;
constexpr int KEY_FILE_SIZE_FOLDED = 66;
constexpr int KEY_FILE_SIZE_OLD = 64;

enum class KeyFileCheck { none, folded, check_value };

struct KeyFileContent {
  std::uint8_t stored[STORED_KEY_SIZE] = {};  // stored value, identifier field
  int letter = 'B';
  KeyFileCheck check = KeyFileCheck::none;
  std::uint32_t check_value = 0;
  std::uint8_t folded[2] = {};
};

namespace core {

// Reads the file's form: 46 for any length but 64, 66 and 69.
cr_result key_file_parse(const std::uint8_t* bytes, int size, KeyFileContent* out);

// The check of a loaded key against its file: 9 for a letter other than
// A, B, C, X, Y, and for a check value or check bytes that do not match.
cr_result key_file_verify(const KeyFileContent& content, const std::uint8_t private_key[PRIVATE_KEY_SIZE]);

// record_check_value over the private key and the identifier field.
std::uint32_t key_check_value(const std::uint8_t private_key[PRIVATE_KEY_SIZE],
                              const std::uint8_t id_field[KEY_ID_FIELD_SIZE]);

// The two check bytes of the 66-byte form over (private key, identifier field).
void key_folded_check(const std::uint8_t private_key[PRIVATE_KEY_SIZE],
                      const std::uint8_t id_field[KEY_ID_FIELD_SIZE], std::uint8_t out[2]);

// The 69 bytes of a new key file.
void key_file_build(const std::uint8_t stored[STORED_KEY_SIZE], int letter, std::uint32_t check,
                    std::uint8_t out[KEY_FILE_SIZE]);

// Reads a key file (12 never opened, 46 not one of the forms).
cr_result key_file_read(const std::wstring& path, KeyFileContent* out);

}  // namespace core
