#include "core/signkey/key_protection.h"

#include <cstring>

#include "core/gost/hash/gost_hash.h"
#include "core/signkey/key_password.h"
#include "platform/secure_wipe.h"

const char key_label_file[KEY_LABEL_SIZE + 1] = "ZARN-KEYFILE";
const char key_label_carrier[KEY_LABEL_SIZE + 1] = "ZARN-CARRIER";

namespace core {

void key_protection_block(const char* label, const std::uint8_t secret[KEY_SECRET_SIZE],
                          const std::uint8_t stored[STORED_KEY_SIZE],
                          std::uint8_t block[KEY_PROTECTION_BLOCK_SIZE]) {
  std::memcpy(block, label, KEY_LABEL_SIZE);
  std::memcpy(block + 12, secret, KEY_SECRET_SIZE);
  std::memcpy(block + 20, stored + 32, KEY_ID_FIELD_SIZE);
  std::memcpy(block + 52, stored, 32);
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
  std::uint8_t secret[KEY_SECRET_SIZE] = {};
  std::memcpy(secret, password, KEY_PASSWORD_LENGTH);
  key_protection_value(key_label_file, secret, stored, out);
  platform::secure_wipe(secret, sizeof secret);
}

}  // namespace core
