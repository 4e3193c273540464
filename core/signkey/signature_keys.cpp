#include "core/signkey/signature_keys.h"

#include <cstring>

#include "core/generator/generator.h"
#include "core/gost/curve/ec_gost2001.h"
#include "core/pubkey/param_set_letter.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "core/signkey/key_file_install.h"
#include "core/signkey/key_slots.h"
#include "core/signkey/private_key_file.h"
#include "platform/secure_wipe.h"

namespace core {
namespace {

// A digest or random value is a usable private key only below q (about
// half of all values for set B): drawing again until one is keeps the key
// and its public key in step.
constexpr int key_draws = 128;

// Everything a new key is made of; wiped as a whole.
struct NewKey {
  std::uint8_t stored[STORED_KEY_SIZE];  // stored value, identifier field
  std::uint8_t private_key[PRIVATE_KEY_SIZE];
  std::uint8_t written[STORED_KEY_SIZE];  // what goes to the file or carrier
  std::uint8_t file[KEY_FILE_SIZE];
  ec_point point;
};

void derive(const SignatureKeyTarget& target, const KeyGuard& guard, const std::uint8_t rom_id[8], NewKey& key) {
  std::memcpy(key.written, key.stored, STORED_KEY_SIZE);
  if (guard.master_key != nullptr) {
    std::memcpy(key.private_key, key.stored, PRIVATE_KEY_SIZE);
    for (int i = 0; i < STORED_KEY_SIZE; ++i) key.written[i] ^= guard.master_key[i];
  } else if (target.path == nullptr) {
    key_protection_value(key_label_carrier, rom_id, key.stored, key.private_key);
  } else if (guard.password != nullptr) {
    key_protection_password(guard.password, key.stored, key.private_key);
  } else {
    std::memcpy(key.private_key, key.stored, PRIVATE_KEY_SIZE);
  }
}

// The public point of the private key: EC_ERR_RANGE or EC_ERR_ZERO ask for
// another draw.
int public_point(const std::uint8_t private_key[PRIVATE_KEY_SIZE], int set, ec_point* point) {
  alignas(16) std::uint8_t workspace_buffer[EC_WORKSPACE_MIN_SIZE];
  ec_workspace* workspace = ec_workspace_init(workspace_buffer, sizeof workspace_buffer);
  int ec = ec_params_select(set, workspace);
  if (ec == EC_OK) ec = ec_scalar_mul_base(point, private_key, workspace);
  ec_workspace_release(workspace);
  return ec;
}

cr_result draw(const SignatureKeyTarget& target, const KeyGuard& guard, const char* id, int set,
               const std::uint8_t rom_id[8], NewKey& key) {
  for (int attempt = 0; attempt < key_draws; ++attempt) {
    cr_result result = generator_fill(key.stored, PRIVATE_KEY_SIZE);
    if (result != CR_OK) return result;
    key_id_field(key.stored + 32, id);
    derive(target, guard, rom_id, key);
    int ec = public_point(key.private_key, set, &key.point);
    if (ec == EC_OK) return CR_OK;
    if (ec != EC_ERR_RANGE && ec != EC_ERR_ZERO) return CR_ERR_NO_MEMORY;
  }
  return CR_ERR_NO_MEMORY;
}

}  // namespace

void key_id_from_field(const std::uint8_t field[KEY_ID_FIELD_SIZE], char out[KEY_ID_FIELD_SIZE + 1]) {
  std::memset(out, 0, KEY_ID_FIELD_SIZE + 1);
  for (int i = 0; i < KEY_ID_FIELD_SIZE && field[i] != 0; ++i) out[i] = static_cast<char>(field[i]);
}

cr_result signature_key_store(const SignatureKeyTarget& target, const KeyGuard& guard, const char* id, int set,
                            std::uint8_t rom_id[8], std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]) {
  std::memset(rom_id, 0, 8);
  int letter = param_letter_from_set(set);
  if (letter == 0 || (target.path == nullptr && target.carrier == nullptr)) return CR_ERR_PARAM;
  if (target.path == nullptr) {
    cr_result result = key_slot_rom_id(*target.carrier, target.slot, rom_id);
    if (result != CR_OK) return result;
  }
  NewKey key;
  cr_result result = draw(target, guard, id, set, rom_id, key);
  if (result == CR_OK) {
    std::uint32_t check = key_check_value(key.private_key, key.stored + 32);
    if (target.path != nullptr) {
      key_file_build(key.written, letter, check, key.file);
      result = key_file_install(*target.path, key.file, KEY_FILE_SIZE);
    } else {
      result = key_slot_write(*target.carrier, target.slot, key.written, check, letter);
    }
  }
  if (result == CR_OK) pubkey_record_make(record, key.point.x, key.point.y, set);
  platform::secure_wipe_object(key);
  return result;
}

cr_result signature_key_load_file(const std::wstring& path, const KeyGuard& guard, LoadedKey* key) {
  if (guard.password == nullptr && guard.master_key == nullptr) return CR_ERR_PARAM;
  KeyFileContent content;
  cr_result result = key_file_read(path, &content);
  if (result == CR_OK) {
    if (guard.master_key != nullptr) {
      for (int i = 0; i < STORED_KEY_SIZE; ++i) content.stored[i] ^= guard.master_key[i];
      std::memcpy(key->private_key, content.stored, PRIVATE_KEY_SIZE);
    } else {
      key_protection_password(guard.password, content.stored, key->private_key);
    }
    std::memcpy(key->id_field, content.stored + 32, KEY_ID_FIELD_SIZE);
    result = key_file_verify(content, key->private_key);
    key->set = param_set_from_letter(content.letter);
  }
  platform::secure_wipe_object(content);
  if (result != CR_OK) platform::secure_wipe_object(*key);
  return result;
}

cr_result signature_key_load_carrier(Carrier& carrier, int slot, const KeyGuard& guard, LoadedKey* key,
                                   std::uint8_t rom_id[8]) {
  CarrierKey found;
  cr_result result = key_slot_load(carrier, slot, guard.master_key, &found, rom_id);
  if (result == CR_OK) {
    std::memcpy(key->private_key, found.private_key, PRIVATE_KEY_SIZE);
    std::memcpy(key->id_field, found.id_field, KEY_ID_FIELD_SIZE);
    key->set = param_set_from_letter(found.letter);
  }
  platform::secure_wipe_object(found);
  return result;
}

void signature_key_from_image(const std::uint8_t image[STORED_KEY_SIZE], int set, LoadedKey* key) {
  std::memcpy(key->private_key, image, PRIVATE_KEY_SIZE);
  std::memcpy(key->id_field, image + PRIVATE_KEY_SIZE, KEY_ID_FIELD_SIZE);
  key->set = set;
}

}  // namespace core
