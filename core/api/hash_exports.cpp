// Hash objects through handles: cr_hash_open .. cr_hash_dup, and the type
// query that works on any handle.
#include <cstdint>

#include "core/api/call_frame.h"
#include "core/api/hash_object.h"
#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/result_codes.h"

namespace {

// The outer checks of a hash export, in their order: 39 before start-up,
// 33 for an unknown handle, 32 when a required pointer is missing, then
// `wrong_kind` for a handle of another kind or a dead object.
cr_result find_hash(cr_handle handle, bool pointers_given, hash_object** object,
                    cr_result wrong_kind = CR_ERR_OBJECT) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  CoreObject* found = nullptr;
  std::uint32_t tag = 0;
  cr_result result = core::find_object(handle, &found, &tag);
  if (result != CR_OK) return result;
  if (!pointers_given) return CR_ERR_PARAM;
  if (core::check_kind(found, tag, CR_HANDLE_HASH) != CR_OK) return wrong_kind;
  *object = static_cast<hash_object*>(found);
  return CR_OK;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_hash_open(cr_handle* hash) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  if (hash == nullptr) return CR_ERR_PARAM;
  *hash = 0;
  hash_object* object = nullptr;
  cr_result result = hash_object_create(&object);
  if (result != CR_OK) return result;
  return core::register_object(object, CR_HANDLE_HASH, hash);
}

CR_EXPORT cr_result cr_hash_calc(cr_handle hash, const void* data, int length) {
  hash_object* object = nullptr;
  cr_result result = find_hash(hash, data != nullptr, &object);
  return result != CR_OK ? result : hash_object_update(object, data, length);
}

CR_EXPORT cr_result cr_hash_return(cr_handle hash, void* digest, int* size) {
  hash_object* object = nullptr;
  cr_result result = find_hash(hash, digest != nullptr && size != nullptr, &object);
  if (result != CR_OK) return result;
  int given = *size;
  *size = 32;
  if (given < 32) return CR_ERR_BUFFER;
  return hash_object_finish(object, static_cast<std::uint8_t*>(digest));
}

CR_EXPORT cr_result cr_hash_close(cr_handle hash) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  CoreObject* object = nullptr;
  cr_result result = core::unregister_object(hash, CR_HANDLE_HASH, &object);
  return result != CR_OK ? result : hash_object_free(static_cast<hash_object*>(object));
}

CR_EXPORT cr_result cr_hash_set(cr_handle hash, const void* digest) {
  hash_object* object = nullptr;
  // This export has always answered 39 for a handle of another kind.
  cr_result result = find_hash(hash, digest != nullptr, &object, CR_ERR_NOT_INIT);
  return result != CR_OK ? result : hash_object_set_digest(object, digest);
}

CR_EXPORT cr_result cr_hash_dup(cr_handle hash, cr_handle* copy) {
  hash_object* object = nullptr;
  cr_result result = find_hash(hash, copy != nullptr, &object);
  if (copy != nullptr) *copy = 0;
  if (result != CR_OK) return result;
  hash_object* duplicate = nullptr;
  result = hash_object_dup(object, &duplicate);
  if (result != CR_OK) return result;
  return core::register_object(duplicate, CR_HANDLE_HASH, copy);
}

CR_EXPORT cr_result cr_get_handle_type(cr_handle handle, int* tag) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  CoreObject* found = nullptr;
  std::uint32_t found_tag = 0;
  cr_result result = core::find_object(handle, &found, &found_tag);
  if (result != CR_OK) return result;
  if (tag != nullptr) *tag = static_cast<int>(found_tag);
  return CR_OK;
}

}  // extern "C"
