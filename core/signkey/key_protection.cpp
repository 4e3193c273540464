/*
 * Binds a stored key to a secret by hashing both together under a label. key_protection_password
 * pads the password into a secret, key_protection_value hashes the block that key_protection_block
 * lays out, and buffers that held secrets are wiped on the way out.
 */
#include "core/signkey/key_protection.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/gost/hash/gost_hash.h"
#include "core/signkey/key_password.h"
#include "platform/secure_wipe.h"

// The extra byte is for the terminating zero, which does not enter the block: 12 characters are
// copied.
const char key_label_file[KEY_LABEL_SIZE + 1] = "ZARN-KEYFILE";
const char key_label_carrier[KEY_LABEL_SIZE + 1] = "ZARN-CARRIER";

namespace core {

void key_protection_block(const char* label, const std::uint8_t secret[KEY_SECRET_SIZE],
                          const std::uint8_t stored[STORED_KEY_SIZE],
                          std::uint8_t block[KEY_PROTECTION_BLOCK_SIZE]) {
  ByteReader stored_fields(stored, STORED_KEY_SIZE);
  const std::uint8_t* value = nullptr;
  const std::uint8_t* id_field = nullptr;
  stored_fields.get_span(PRIVATE_KEY_SIZE, &value);
  stored_fields.get_span(KEY_ID_FIELD_SIZE, &id_field);
  ByteWriter writer(block, KEY_PROTECTION_BLOCK_SIZE);
  writer.put_bytes(label, KEY_LABEL_SIZE);
  writer.put_bytes(secret, KEY_SECRET_SIZE);
  // The two stored halves change places here: the identifier field, bytes 32-63 of the stored key,
  // goes to 20-51 of the block, and the stored value, bytes 0-31, to 52-83.
  writer.put_bytes(id_field, KEY_ID_FIELD_SIZE);
  writer.put_bytes(value, PRIVATE_KEY_SIZE);
}

void key_protection_value(const char* label, const std::uint8_t secret[KEY_SECRET_SIZE],
                          const std::uint8_t stored[STORED_KEY_SIZE], std::uint8_t out[PRIVATE_KEY_SIZE]) {
  std::uint8_t block[KEY_PROTECTION_BLOCK_SIZE];
  key_protection_block(label, secret, stored, block);
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update(block, sizeof block, &state);
  gost_hash_final(out, &state);
  platform::secure_wipe(block, sizeof block);
  platform::secure_wipe_object(state);
}

void key_protection_password(const char* password, const std::uint8_t stored[STORED_KEY_SIZE],
                             std::uint8_t out[PRIVATE_KEY_SIZE]) {
  // Zero filling matters: the copy below sets six bytes, and the last two are hashed as zeros.
  std::uint8_t secret[KEY_SECRET_SIZE] = {};
  std::memcpy(secret, password, KEY_PASSWORD_LENGTH);
  key_protection_value(key_label_file, secret, stored, out);
  platform::secure_wipe(secret, sizeof secret);
}

}  // namespace core
