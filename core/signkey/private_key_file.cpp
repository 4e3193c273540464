#include "core/signkey/private_key_file.h"

#include <cstring>

#include "core/files/file_helpers.h"
#include "core/generator/generator.h"
#include "core/pubkey/param_set_letter.h"
#include "core/result_codes.h"
#include "platform/byte_order.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

}  // namespace

cr_result key_file_parse(const std::uint8_t* bytes, int size, KeyFileContent* out) {
  *out = KeyFileContent{};
  switch (size) {
    case KEY_FILE_SIZE:
      std::memcpy(out->stored, bytes, STORED_KEY_SIZE);
      out->letter = bytes[64];
      out->check = KeyFileCheck::check_value;
      out->check_value = platform::load_le32(bytes + 65);
      return CR_OK;
    case KEY_FILE_SIZE_FOLDED:
      std::memcpy(out->stored, bytes, STORED_KEY_SIZE);
      out->check = KeyFileCheck::folded;
      out->folded[0] = bytes[64];
      out->folded[1] = bytes[65];
      return CR_OK;
    case KEY_FILE_SIZE_OLD:
      std::memcpy(out->stored, bytes + 32, 32);
      std::memcpy(out->stored + 32, bytes, KEY_ID_FIELD_SIZE);
      return CR_OK;
    default:
      return CR_ERR_READ_FILE;
  }
}

std::uint32_t key_check_value(const std::uint8_t private_key[PRIVATE_KEY_SIZE],
                              const std::uint8_t id_field[KEY_ID_FIELD_SIZE]) {
  std::uint8_t both[PRIVATE_KEY_SIZE + KEY_ID_FIELD_SIZE];
  std::memcpy(both, private_key, PRIVATE_KEY_SIZE);
  std::memcpy(both + PRIVATE_KEY_SIZE, id_field, KEY_ID_FIELD_SIZE);
  std::uint32_t value = record_check_value(both, sizeof both);
  platform::secure_wipe(both, sizeof both);
  return value;
}

void key_folded_check(const std::uint8_t private_key[PRIVATE_KEY_SIZE],
                      const std::uint8_t id_field[KEY_ID_FIELD_SIZE], std::uint8_t out[2]) {
  std::uint8_t even = 0, odd = 0;
  for (int i = 0; i < PRIVATE_KEY_SIZE; i += 2) {
    even ^= private_key[i];
    odd ^= private_key[i + 1];
  }
  for (int i = 0; i < KEY_ID_FIELD_SIZE; i += 2) {
    even ^= id_field[i];
    odd ^= id_field[i + 1];
  }
  out[0] = even;
  out[1] = static_cast<std::uint8_t>(odd ^ 2);
}

cr_result key_file_verify(const KeyFileContent& content, const std::uint8_t private_key[PRIVATE_KEY_SIZE]) {
  if (param_set_from_letter(content.letter) < 1) return CR_ERR_KEY_PASSWORD;
  const std::uint8_t* id_field = content.stored + 32;
  if (content.check == KeyFileCheck::check_value &&
      key_check_value(private_key, id_field) != content.check_value)
    return CR_ERR_KEY_PASSWORD;
  if (content.check == KeyFileCheck::folded) {
    std::uint8_t expected[2];
    key_folded_check(private_key, id_field, expected);
    if (expected[0] != content.folded[0] || expected[1] != content.folded[1]) return CR_ERR_KEY_PASSWORD;
  }
  return CR_OK;
}

void key_file_build(const std::uint8_t stored[STORED_KEY_SIZE], int letter, std::uint32_t check,
                    std::uint8_t out[KEY_FILE_SIZE]) {
  std::memcpy(out, stored, STORED_KEY_SIZE);
  out[64] = static_cast<std::uint8_t>(letter);
  platform::store_le32(out + 65, check);
}

cr_result key_file_read(const std::wstring& path, KeyFileContent* out) {
  // One byte more than the longest form: a longer file is no key file.
  std::uint8_t bytes[KEY_FILE_SIZE + 1];
  int size = sizeof bytes;
  cr_result result = file_read_all(path, bytes, &size);
  if (result == CR_OK) result = key_file_parse(bytes, size, out);
  platform::secure_wipe(bytes, sizeof bytes);
  return result;
}

}  // namespace core
