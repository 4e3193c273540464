/*
 * Builds key objects on the heap from the caller's bytes, identifier and parameter set, then
 * passes each to register_object with the tag that marks its kind. Each function that creates an
 * object clears the output handle first, so an early failure leaves 0 there. The last function
 * goes the other way: it resolves the stored context handle to read that context's parameter set.
 */
#include "core/api/key_handles.h"

#include <cstring>
#include <new>

#include "core/api/call_frame.h"
#include "core/api/context.h"
#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"
#include "platform/lock.h"
#include "platform/secure_wipe.h"

namespace core {

cr_result pubkey_register(const std::uint8_t record[PUBLIC_KEY_RECORD_SIZE], const char* id, int set,
                          cr_handle* out) {
  *out = 0;
  auto* key = new (std::nothrow) cr_pubkey;
  if (key == nullptr) return CR_ERR_NO_MEMORY;
  std::memcpy(key->record, record, PUBLIC_KEY_RECORD_SIZE);
  copy_key_id(key->id, id);
  key->param_set = set;
  return register_object(key, CR_HANDLE_PUBKEY, out);
}

cr_result pubkey_from_private(const std::uint8_t private_key[PRIVATE_KEY_SIZE], int set, const char* id,
                              cr_handle* out) {
  *out = 0;
  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE];
  cr_result result = pubkey_record_from_private(private_key, set, record);
  // Runs only when the derivation succeeded, so an incomplete record never becomes an object.
  if (result == CR_OK) result = pubkey_register(record, id, set, out);
  return result;
}

cr_result elgkey_register(cr_context* context, const std::uint8_t key[PRIVATE_KEY_SIZE], const char* id, int set,
                          cr_handle* out) {
  *out = 0;
  auto* object = new (std::nothrow) cr_elgkey;
  if (object == nullptr) return CR_ERR_NO_MEMORY;
  std::memcpy(object->key, key, PRIVATE_KEY_SIZE);
  copy_key_id(object->id, id);
  object->param_set = set;
  object->context = context;
  return register_object(object, CR_HANDLE_ELGKEY, out);
}

int letterless_record_set() {
  // Held across both the lookup and the read of param_set, so the found object is used only under
  // the table's lock.
  platform::LockGuard guard(table_lock());
  std::uint32_t tag = 0;
  CoreObject* found = handle_table().find(last_context().load(), &tag);
  // A handle that finds nothing, has another kind's tag or leads to an object no longer valid
  // gives the default set, not an error.
  if (found == nullptr || tag != CR_HANDLE_CONTEXT || !found->valid()) return CR_PARAMSET_DEFAULT;
  return static_cast<cr_context*>(found)->param_set;
}

}  // namespace core
