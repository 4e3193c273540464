// Hash objects through handles: cr_hash_open .. cr_hash_dup, and the type
// query that works on any handle. Hash objects belong to no context and
// take no busy flag.
#include <cstdint>

#include "core/api/call_frame.h"
#include "core/api/hash_object.h"
#include "core/cr_api.h"
#include "core/result_codes.h"

namespace {

// A new hash object under a new handle: the creation's code, and a handle
// of 0 whenever it is not CR_OK.
cr_result register_hash(cr_result created, hash_object* object, cr_handle* out) {
  *out = 0;
  if (created != CR_OK) return created;
  return core::register_object(object, CR_HANDLE_HASH, out);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_hash_open(cr_handle* hash) {
  core::CallFrame frame;
  if (!frame.check(hash != nullptr).ok()) return frame.result();
  hash_object* object = nullptr;
  cr_result created = hash_object_create(&object);
  return register_hash(created, object, hash);
}

CR_EXPORT cr_result cr_hash_calc(cr_handle hash, const void* data, int length) {
  core::CallFrame frame;
  if (!frame.find(hash).check(data != nullptr).expect(CR_HANDLE_HASH).ok()) return frame.result();
  return hash_object_update(&frame.object<hash_object>(), data, length);
}

CR_EXPORT cr_result cr_hash_return(cr_handle hash, void* digest, int* size) {
  core::CallFrame frame;
  if (!frame.find(hash).check(digest != nullptr && size != nullptr).expect(CR_HANDLE_HASH).room(size, GOST_HASH_SIZE).ok())
    return frame.result();
  *size = GOST_HASH_SIZE;
  return hash_object_finish(&frame.object<hash_object>(), static_cast<std::uint8_t*>(digest));
}

CR_EXPORT cr_result cr_hash_close(cr_handle hash) {
  core::CallFrame frame;
  return frame.find(hash, CR_HANDLE_HASH).unregister().result();
}

CR_EXPORT cr_result cr_hash_set(cr_handle hash, const void* digest) {
  core::CallFrame frame;
  // This export has always answered CR_ERR_NOT_INIT for a handle of another kind.
  if (!frame.find(hash).check(digest != nullptr).expect(CR_HANDLE_HASH, CR_ERR_NOT_INIT).ok()) return frame.result();
  return hash_object_set_digest(&frame.object<hash_object>(), digest);
}

CR_EXPORT cr_result cr_hash_dup(cr_handle hash, cr_handle* copy) {
  core::CallFrame frame;
  frame.find(hash).check(copy != nullptr);
  if (copy != nullptr) *copy = 0;
  if (!frame.expect(CR_HANDLE_HASH).ok()) return frame.result();
  hash_object* duplicate = nullptr;
  cr_result created = hash_object_dup(&frame.object<hash_object>(), &duplicate);
  return register_hash(created, duplicate, copy);
}

CR_EXPORT cr_result cr_get_handle_type(cr_handle handle, int* tag) {
  core::CallFrame frame;
  if (!frame.find(handle).ok()) return frame.result();
  if (tag != nullptr) *tag = static_cast<int>(frame.tag());
  return CR_OK;
}

}  // extern "C"
