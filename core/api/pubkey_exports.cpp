// Public keys through handles: a record put in, its identifier and record
// read out, and closing. Public keys take no context's busy flag.
#include <cstring>

#include "core/api/call_frame.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

namespace {

cr_result find_pubkey(cr_handle handle, cr_pubkey** key) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  return core::find_typed(handle, CR_HANDLE_PUBKEY, key);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_pkey_put(const void* record, const char* id, cr_handle* key) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  if (record == nullptr || id == nullptr || key == nullptr) return CR_ERR_PARAM;
  *key = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(record);
  int set = 0;
  cr_result result = core::pubkey_record_read(bytes, core::letterless_record_set(), &set);
  if (result != CR_OK) return result;
  return core::pubkey_register(bytes, id, set, key);
}

CR_EXPORT cr_result cr_pkey_getid(cr_handle key, char* buffer, int* size) {
  cr_pubkey* object = nullptr;
  cr_result result = find_pubkey(key, &object);
  if (result != CR_OK) return result;
  if (buffer == nullptr || size == nullptr) return CR_ERR_PARAM;
  return core::give_key_id(object->id, buffer, size);
}

CR_EXPORT cr_result cr_pkey_getinfo(cr_handle key, char* id, int* id_size, void* record, int* record_size) {
  cr_pubkey* object = nullptr;
  cr_result result = find_pubkey(key, &object);
  if (result != CR_OK) return result;
  if ((id != nullptr && id_size == nullptr) || (record != nullptr && record_size == nullptr)) return CR_ERR_PARAM;
  if (id != nullptr && *id_size <= KEY_ID_FIELD_SIZE) {
    *id_size = KEY_ID_FIELD_SIZE + 1;
    return CR_ERR_BUFFER;
  }
  if (record != nullptr && *record_size < PUBLIC_KEY_RECORD_SIZE) {
    *record_size = PUBLIC_KEY_RECORD_SIZE;
    return CR_ERR_BUFFER;
  }
  if (id != nullptr) {
    std::memcpy(id, object->id, sizeof object->id);
    *id_size = static_cast<int>(std::strlen(object->id));
  }
  if (record != nullptr) {
    std::memcpy(record, object->record, PUBLIC_KEY_RECORD_SIZE);
    *record_size = PUBLIC_KEY_RECORD_SIZE;
  }
  return CR_OK;
}

CR_EXPORT cr_result cr_pkey_close(cr_handle key) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  CoreObject* object = nullptr;
  cr_result result = core::unregister_object(key, CR_HANDLE_PUBKEY, &object);
  if (result == CR_OK) object->release();
  return result;
}

}  // extern "C"
