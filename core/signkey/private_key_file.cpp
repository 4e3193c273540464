#include "core/signkey/private_key_file.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/files/file_helpers.h"
#include "core/generator/generator.h"
#include "core/pubkey/param_set_letter.h"
#include "core/result_codes.h"
#include "platform/secure_wipe.h"

namespace core {
cr_result key_file_parse(const std::uint8_t* bytes, int size, KeyFileContent* out) {
  *out = KeyFileContent{};
  ByteReader reader(bytes, size > 0 ? static_cast<std::size_t>(size) : 0);
  std::uint8_t letter = 0;
  switch (size) {
    case KEY_FILE_SIZE:
      reader.get_bytes(out->stored, STORED_KEY_SIZE);
      reader.get_u8(&letter);
      reader.get_u32_le(&out->check_value);
      out->letter = letter;
      out->check = KeyFileCheck::check_value;
      return CR_OK;
    case KEY_FILE_SIZE_FOLDED:
      reader.get_bytes(out->stored, STORED_KEY_SIZE);
      reader.get_bytes(out->folded, 2);
      out->check = KeyFileCheck::folded;
      return CR_OK;
    case KEY_FILE_SIZE_OLD:
      reader.get_bytes(out->stored + 32, KEY_ID_FIELD_SIZE);
      reader.get_bytes(out->stored, 32);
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
  ByteWriter writer(out, KEY_FILE_SIZE);
  writer.put_bytes(stored, STORED_KEY_SIZE);
  writer.put_u8(static_cast<std::uint8_t>(letter));
  writer.put_u32_le(check);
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
