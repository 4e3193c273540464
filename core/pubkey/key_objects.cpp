/*
 * Ends key objects by wiping and freeing them, and copies identifiers and records out to callers.
 * Sizes work both ways: the caller passes the room it has and gets back the length written or the
 * room needed.
 */
#include "core/pubkey/key_objects.h"

#include <cstring>
#include <new>

#include "core/result_codes.h"
#include "platform/secure_wipe.h"

// The object must come from new, and nothing may use it after this call. The wipe has to come
// before delete, while the memory still belongs to the object.
void cr_pubkey::release() {
  platform::secure_wipe(record, sizeof record);
  platform::secure_wipe(id, sizeof id);
  marker = 0;
  delete this;
}

void cr_elgkey::release() {
  platform::secure_wipe(key, sizeof key);
  platform::secure_wipe(id, sizeof id);
  marker = 0;
  context = nullptr;
  delete this;
}

namespace core {

// The loop never reads past 32 characters, so a full field without a terminating zero can be
// passed; the memset supplies the zero at index 32.
void copy_key_id(char out[KEY_ID_FIELD_SIZE + 1], const char* id) {
  std::memset(out, 0, KEY_ID_FIELD_SIZE + 1);
  if (id == nullptr) return;
  for (int i = 0; i < KEY_ID_FIELD_SIZE && id[i] != '\0'; ++i) out[i] = id[i];
}

void key_id_field(std::uint8_t out[KEY_ID_FIELD_SIZE], const char* id) {
  std::memset(out, 0, KEY_ID_FIELD_SIZE);
  if (id == nullptr) return;
  for (int i = 0; i < KEY_ID_FIELD_SIZE && id[i] != '\0'; ++i) out[i] = static_cast<std::uint8_t>(id[i]);
}

cr_result give_key_id(const char* id, char* buffer, int* size) {
  int length = static_cast<int>(std::strlen(id));
  if (length == 0) return CR_ERR_LENGTH;
  // The room must include the zero: "third" needs 6, and success then sets the size to 5.
  if (*size < length + 1) {
    *size = length + 1;
    return CR_ERR_BUFFER;
  }
  std::memcpy(buffer, id, static_cast<std::size_t>(length) + 1);
  *size = length;
  return CR_OK;
}


}  // namespace core

namespace core {

cr_result give_pubkey_info(const cr_pubkey& key, char* id, int* id_size, void* record, int* record_size) {
  // Both sizes are checked before anything is copied, so a refusal writes to neither buffer. The
  // identifier needs 33 bytes even when it is shorter, because the whole field is copied.
  if (id != nullptr && *id_size <= KEY_ID_FIELD_SIZE) {
    *id_size = KEY_ID_FIELD_SIZE + 1;
    return CR_ERR_BUFFER;
  }
  if (record != nullptr && *record_size < PUBLIC_KEY_RECORD_SIZE) {
    *record_size = PUBLIC_KEY_RECORD_SIZE;
    return CR_ERR_BUFFER;
  }
  if (id != nullptr) {
    std::memcpy(id, key.id, sizeof key.id);
    *id_size = static_cast<int>(std::strlen(key.id));
  }
  if (record != nullptr) {
    std::memcpy(record, key.record, PUBLIC_KEY_RECORD_SIZE);
    *record_size = PUBLIC_KEY_RECORD_SIZE;
  }
  return CR_OK;
}

}  // namespace core
