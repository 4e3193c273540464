// Public-key bases through handles: opening a file, a work copy or a
// buffer, finding and iterating keys, adding, removing, saving, closing.
// Every call holds the busy flag of the context that owns the base.
#include <string>

#include "core/api/call_frame.h"
#include "core/api/key_handles.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/pkbase/pkbase_edit.h"
#include "core/pkbase/pkbase_lookup.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pkbase/pkbase_open.h"
#include "core/pubkey/key_objects.h"
#include "core/result_codes.h"

namespace {

// Turns handle-based calls on public-key bases into calls on the pkbase workers. Each export sets
// up a local CallFrame that resolves handles, takes the owning context and gathers the outcome of
// the checks; objects are read from it only once ok() holds. Opening by path runs through
// open_file_base and ends, like opening a buffer, in register_object, which yields the handle. The
// three finds meet in give_entry, where the entry found becomes a public key of its own. Adding,
// removing and saving also require a writable base.
bool extra_size_allowed(int extra_size) { return extra_size >= 0 && extra_size <= PKBASE_MAX_EXTRA; }

// Runs with the context already taken by the export. The output handle is zeroed once the
// arguments pass, so later failures leave 0 there rather than a stale handle.
cr_result open_file_base(cr_context& context, const char* path, int extra_size, int writable, cr_handle* out) {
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
  // A null path reaches the worker as a null pointer, not as an empty string, so it can tell a
  // base without a file from one with a path.
  cr_result result =
      core::pkbase_open_file(&context, path != nullptr ? &wide : nullptr, extra_size, writable != 0, &base);
  if (result != CR_OK) return result;
  return core::register_object(base, CR_HANDLE_PKBASE, out);
}

// Hands out an entry as a new public key, with its extra data.
cr_result give_entry(cr_pkbase& base, core::EntryRequest request, cr_handle* key) {
  *key = 0;
  // The request is a by-value copy, so this does not touch the caller's struct; its extra and
  // extra_size pointers still lead to the caller's memory.
  request.letterless_set = core::letterless_record_set();
  int set = 0;
  cr_result result = core::pkbase_entry_for_caller(base, request, &set);
  // The key is built from base.record and base.id as the lookup left them, so the context must
  // stay taken from the lookup to this point.
  if (result == CR_OK) result = core::pubkey_register(base.record, base.id, set, key);
  if (result == CR_OK && request.extra_size != nullptr) *request.extra_size = base.extra_size;
  return result;
}

// Findfirst and findnext differ only in from_first. The request carries no position, so where
// findnext goes on depends on the base and not on the caller.
cr_result find_from(cr_handle base, bool from_first, cr_handle* key, void* extra, int* extra_size) {
  core::CallFrame frame;
  if (!frame.find(base, CR_HANDLE_PKBASE).take().check(key != nullptr).ok()) return frame.result();
  core::EntryRequest request;
  request.from_first = from_first;
  request.extra = extra;
  request.extra_size = extra_size;
  return give_entry(frame.object<cr_pkbase>(), request, key);
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_pkbase_open(const char* path, int extra_size, int writable, cr_handle* base) {
  core::CallFrame frame;
  frame.take_last_context();
  // Without a live last context this export answers as before start-up.
  if (frame.result() == CR_ERR_HANDLE || frame.result() == CR_ERR_OBJECT) return CR_ERR_NOT_INIT;
  // Other failures pass through unchanged; only the two handle errors above are turned into
  // CR_ERR_NOT_INIT.
  if (!frame.ok()) return frame.result();
  return open_file_base(frame.context(), path, extra_size, writable, base);
}

CR_EXPORT cr_result cr_pkbase_load(cr_handle context, const char* path, int extra_size, int writable, cr_handle* base) {
  core::CallFrame frame;
  if (!frame.take_context(context).ok()) return frame.result();
  return open_file_base(frame.context(), path, extra_size, writable, base);
}

CR_EXPORT cr_result cr_pkbase_open_membuf(const void* buffer, int length, int extra_size, cr_handle* base) {
  core::CallFrame frame;
  frame.take_last_context();
  // A length of 0 is let through to pkbase_open_image, while a negative one is refused here.
  if (!frame.check(buffer != nullptr && length >= 0 && base != nullptr && extra_size_allowed(extra_size)).ok())
    return frame.result();
  *base = 0;
  cr_pkbase* object = nullptr;
  cr_result result = core::pkbase_open_image(&frame.context(), buffer, length, extra_size, &object);
  if (result != CR_OK) return result;
  return core::register_object(object, CR_HANDLE_PKBASE, base);
}

CR_EXPORT cr_result cr_pkbase_find(cr_handle base, const char* id, void* extra, int* extra_size, cr_handle* key) {
  core::CallFrame frame;
  if (!frame.find(base, CR_HANDLE_PKBASE).take().check(id != nullptr && key != nullptr).ok()) return frame.result();
  core::EntryRequest request;
  request.id = id;
  request.extra = extra;
  request.extra_size = extra_size;
  return give_entry(frame.object<cr_pkbase>(), request, key);
}

CR_EXPORT cr_result cr_pkbase_findfirst(cr_handle base, cr_handle* key, void* extra, int* extra_size) {
  return find_from(base, true, key, extra, extra_size);
}

CR_EXPORT cr_result cr_pkbase_findnext(cr_handle base, cr_handle* key, void* extra, int* extra_size) {
  return find_from(base, false, key, extra, extra_size);
}

CR_EXPORT cr_result cr_pkbase_add(cr_handle base, cr_handle key, const void* extra, int extra_length) {
  core::CallFrame frame;
  // The order of the finds fixes the indexes used below: the base is object 0 and the key object
  // 1.
  if (!frame.find(base, CR_HANDLE_PKBASE).take().find(key, CR_HANDLE_PUBKEY).ok()) return frame.result();
  auto& object = frame.object<cr_pkbase>(0);
  // This needs a second check because extra_size can be read only after the base was found. With
  // an extra_size of 16, 16 bytes pass and 12 are refused; a null extra passes with whatever
  // length.
  if (!frame.check((extra == nullptr || extra_length == object.extra_size) && object.writable()).ok())
    return frame.result();
  return core::pkbase_add(object, frame.object<cr_pubkey>(1), static_cast<const std::uint8_t*>(extra));
}

CR_EXPORT cr_result cr_pkbase_remove(cr_handle base, const char* id) {
  core::CallFrame frame;
  if (!frame.find(base, CR_HANDLE_PKBASE).take().ok()) return frame.result();
  auto& object = frame.object<cr_pkbase>();
  if (!frame.check(id != nullptr && object.writable()).ok()) return frame.result();
  return core::pkbase_remove(object, id);
}

CR_EXPORT cr_result cr_pkbase_save(cr_handle base, const char* target_path) {
  core::CallFrame frame;
  if (!frame.find(base, CR_HANDLE_PKBASE).take().ok()) return frame.result();
  auto& object = frame.object<cr_pkbase>();
  std::wstring target;
  // The path is converted even for a read-only base, since C++ evaluates the argument before the
  // call; only the local string is affected.
  if (!frame.check(object.writable()).check_result(core::wide_path_from_ansi(target_path, target)).ok())
    return frame.result();
  return core::pkbase_save(object, target);
}

CR_EXPORT cr_result cr_pkbase_close(cr_handle base) {
  core::CallFrame frame;
  // The context is taken before the handle is unregistered, so closing is subject to the same busy
  // flag as the other calls on the base.
  return frame.find(base, CR_HANDLE_PKBASE).take().unregister().result();
}

}  // extern "C"
