// Public-key bases through handles: opening a file, a work copy or a
// buffer, finding and iterating keys, adding, removing, saving, closing.
// Every call holds the busy flag of the context that owns the base.
#include <string>

#include "core/api/call_frame.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/pkbase/pkbase_edit.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pkbase/pkbase_open.h"
#include "core/pkbase/pkbase_scan.h"
#include "core/pubkey/key_objects.h"
#include "core/pubkey/public_key_record.h"
#include "core/result_codes.h"

namespace {

bool extra_size_allowed(int extra_size) { return extra_size >= 0 && extra_size <= PKBASE_MAX_EXTRA; }

cr_result open_file_base(cr_context* context, const char* path, int extra_size, int writable, cr_handle* out) {
  if (out == nullptr || !extra_size_allowed(extra_size)) return CR_ERR_PARAM;
  *out = 0;
  std::wstring wide;
  if (path != nullptr) {
    cr_result result = core::wide_path_from_ansi(path, wide);
    if (result != CR_OK) return result;
  } else if (!writable) {
    return CR_ERR_PARAM;  // only a writable base may start empty
  }
  cr_pkbase* base = nullptr;
  cr_result result =
      core::pkbase_open_file(context, path != nullptr ? &wide : nullptr, extra_size, writable != 0, &base);
  if (result != CR_OK) return result;
  return core::register_object(base, CR_HANDLE_PKBASE, out);
}

// The caller's extra-data buffer: optional, but when given it needs its
// size, and room for E bytes (49 with E).
cr_result check_extra_buffer(const cr_pkbase& base, const void* extra, int* extra_size) {
  if (extra == nullptr) return CR_OK;
  if (extra_size == nullptr) return CR_ERR_PARAM;
  if (*extra_size < base.extra_size) {
    *extra_size = base.extra_size;
    return CR_ERR_BUFFER;
  }
  return CR_OK;
}

// Hands out the entry found last: its record as a new public key, and its
// extra data. 40 when the record fails its integrity check.
cr_result give_entry(cr_pkbase& base, void* extra, int* extra_size, cr_handle* key) {
  int set = 0;
  cr_result result = core::pubkey_record_read(base.record, core::letterless_record_set(), &set);
  if (result != CR_OK) return result;
  if (extra != nullptr) {
    result = core::pkbase_read_extra(base, static_cast<std::uint8_t*>(extra));
    if (result != CR_OK) return result;
  }
  result = core::pubkey_register(base.record, base.id, set, key);
  if (result == CR_OK && extra_size != nullptr) *extra_size = base.extra_size;
  return result;
}

cr_result find_from(cr_handle handle, bool from_first, cr_handle* key, void* extra, int* extra_size) {
  core::BusyContext frame;
  cr_result result = frame.take(handle, CR_HANDLE_PKBASE, {});
  if (result != CR_OK) return result;
  auto& base = *static_cast<cr_pkbase*>(frame.object());
  if (key == nullptr) return CR_ERR_PARAM;
  *key = 0;
  result = check_extra_buffer(base, extra, extra_size);
  if (result != CR_OK) return result;
  if (from_first) base.position = 0;
  result = core::pkbase_next_entry(base, &base.position, core::PkbaseEntries::used);
  if (result != CR_OK) return result;
  return give_entry(base, extra, extra_size, key);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_pkbase_open(const char* path, int extra_size, int writable, cr_handle* base) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  core::BusyContext frame;
  cr_result result = frame.take(core::last_context().load(), CR_HANDLE_CONTEXT, {});
  if (result == CR_ERR_HANDLE || result == CR_ERR_OBJECT) return CR_ERR_NOT_INIT;
  if (result != CR_OK) return result;
  return open_file_base(frame.context(), path, extra_size, writable, base);
}

CR_EXPORT cr_result cr_pkbase_load(cr_handle context, const char* path, int extra_size, int writable, cr_handle* base) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  core::BusyContext frame;
  cr_result result = frame.take(context, CR_HANDLE_CONTEXT, {});
  if (result != CR_OK) return result;
  return open_file_base(frame.context(), path, extra_size, writable, base);
}

CR_EXPORT cr_result cr_pkbase_open_membuf(const void* buffer, int length, int extra_size, cr_handle* base) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  core::BusyContext frame;
  cr_result result = frame.take(core::last_context().load(), CR_HANDLE_CONTEXT, {});
  if (result != CR_OK) return result;
  if (buffer == nullptr || length < 0 || base == nullptr || !extra_size_allowed(extra_size)) return CR_ERR_PARAM;
  *base = 0;
  cr_pkbase* object = nullptr;
  result = core::pkbase_open_image(frame.context(), buffer, length, extra_size, &object);
  if (result != CR_OK) return result;
  return core::register_object(object, CR_HANDLE_PKBASE, base);
}

CR_EXPORT cr_result cr_pkbase_find(cr_handle base, const char* id, void* extra, int* extra_size, cr_handle* key) {
  core::BusyContext frame;
  cr_result result = frame.take(base, CR_HANDLE_PKBASE, {});
  if (result != CR_OK) return result;
  auto& object = *static_cast<cr_pkbase*>(frame.object());
  if (id == nullptr || key == nullptr) return CR_ERR_PARAM;
  *key = 0;
  result = check_extra_buffer(object, extra, extra_size);
  if (result != CR_OK) return result;
  result = core::pkbase_find_entry(object, id);
  if (result != CR_OK) return result;
  return give_entry(object, extra, extra_size, key);
}

CR_EXPORT cr_result cr_pkbase_findfirst(cr_handle base, cr_handle* key, void* extra, int* extra_size) {
  return find_from(base, true, key, extra, extra_size);
}

CR_EXPORT cr_result cr_pkbase_findnext(cr_handle base, cr_handle* key, void* extra, int* extra_size) {
  return find_from(base, false, key, extra, extra_size);
}

CR_EXPORT cr_result cr_pkbase_add(cr_handle base, cr_handle key, const void* extra, int extra_length) {
  core::BusyContext frame;
  cr_result result = frame.take(base, CR_HANDLE_PKBASE, {});
  if (result != CR_OK) return result;
  auto& object = *static_cast<cr_pkbase*>(frame.object());
  cr_pubkey* pubkey = nullptr;
  result = core::find_typed(key, CR_HANDLE_PUBKEY, &pubkey);
  if (result != CR_OK) return result;
  if ((extra != nullptr && extra_length != object.extra_size) || !object.writable()) return CR_ERR_PARAM;
  return core::pkbase_add(object, *pubkey, static_cast<const std::uint8_t*>(extra));
}

CR_EXPORT cr_result cr_pkbase_remove(cr_handle base, const char* id) {
  core::BusyContext frame;
  cr_result result = frame.take(base, CR_HANDLE_PKBASE, {});
  if (result != CR_OK) return result;
  auto& object = *static_cast<cr_pkbase*>(frame.object());
  if (id == nullptr || !object.writable()) return CR_ERR_PARAM;
  return core::pkbase_remove(object, id);
}

CR_EXPORT cr_result cr_pkbase_save(cr_handle base, const char* target_path) {
  core::BusyContext frame;
  cr_result result = frame.take(base, CR_HANDLE_PKBASE, {});
  if (result != CR_OK) return result;
  auto& object = *static_cast<cr_pkbase*>(frame.object());
  if (!object.writable()) return CR_ERR_PARAM;
  std::wstring target;
  result = core::wide_path_from_ansi(target_path, target);
  if (result != CR_OK) return result;
  return core::pkbase_save(object, target);
}

CR_EXPORT cr_result cr_pkbase_close(cr_handle base) {
  core::BusyContext frame;
  cr_result result = frame.take(base, CR_HANDLE_PKBASE, {});
  if (result != CR_OK) return result;
  CoreObject* object = nullptr;
  result = core::unregister_object(base, CR_HANDLE_PKBASE, &object);
  if (result == CR_OK) object->release();
  return result;
}

}  // extern "C"
