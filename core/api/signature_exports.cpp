// Signatures through the exports: signing and checking buffers and
// digests, signing files (by path or open handle), checking the k-th block
// of a file against a public-key base, and reading and writing signature
// blocks in files and buffers.
//
// Signing takes the key's context with the generator (the leading context
// argument is not used); everything else takes the given context.
#include <cstdint>
#include <string>

#include "core/api/call_frame.h"
#include "core/api/context.h"
#include "core/api/key_handles.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/pkbase/pkbase_check.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pubkey/key_objects.h"
#include "core/result_codes.h"
#include "core/signature/block_check.h"
#include "core/signature/block_exchange.h"
#include "core/signature/buffer_signing.h"
#include "core/signature/file_signing.h"
#include "core/signature/signature_block.h"
#include "core/signature/signature_block_io.h"
#include "core/signature/signed_file.h"

namespace {

// Checks and routes signing, verifying and signature-block calls. Arguments are tested in a
// CallFrame before the context is taken, so a bad call does not occupy it. The narrow-path exports
// widen the path and share one worker with their wide twins; the worker makes the checks and calls
// into core. Objects are fetched from the frame by the order in which they were found, so changing
// the order of the finds changes the indexes.
core::ContextNeeds generator_needed() {
  core::ContextNeeds needs;
  needs.generator = true;
  return needs;
}

// Reads the frame's context, so it may be called only after a take has succeeded.
core::Progress progress_of(const core::CallFrame& frame) {
  return {frame.context().progress, frame.context().progress_argument};
}

// The identifier comes with a length, which must be from 1 to KEY_ID_FIELD_SIZE; an empty one is
// refused. The signature must have exactly SIGNATURE_SIZE bytes, and a wrong length here counts as
// a parameter error, unlike in the checking exports, which answer CR_ERR_LENGTH.
bool block_arguments_right(const void* signature, int signature_length, const char* id, int id_length) {
  return signature != nullptr && id != nullptr && signature_length == SIGNATURE_SIZE && id_length >= 1 &&
         id_length <= KEY_ID_FIELD_SIZE;
}

cr_result sign_file_at(cr_handle key, const wchar_t* path) {
  core::CallFrame frame;
  // The handle is found without a kind, the path is tested next and the kind only then, which sets
  // the order in which errors are noticed. The generator is asked for with the take, because
  // signing draws on it.
  if (!frame.find(key).check(path != nullptr).expect(CR_HANDLE_ELGKEY).take(generator_needed()).ok())
    return frame.result();
  return core::sign_file_at_path(frame.object<cr_elgkey>(), path, progress_of(frame));
}

cr_result check_file_at(cr_handle context, cr_handle base, const wchar_t* path, int block, int cut, char* id,
                        int* id_size) {
  // Blocks are counted from 1, so 0 is refused, and cut must be exactly 0 or 1; a 2 is an error
  // rather than another way to say yes.
  const bool arguments_right = path != nullptr && block >= 1 && block <= core::CHECK_BLOCK_MAX &&
                               (cut == 0 || cut == 1) && id != nullptr && id_size != nullptr;
  core::CallFrame frame;
  // The identifier buffer needs one byte beyond the field size for the terminating zero. This is
  // tested before the context is taken and before the file is touched.
  frame.find(context).check(arguments_right).expect(CR_HANDLE_CONTEXT).room(id_size, KEY_ID_FIELD_SIZE + 1);
  // The base is found after the context, which makes it object 1; object 0 is the context.
  if (!frame.take().find(base, CR_HANDLE_PKBASE).ok()) return frame.result();
  core::BlockCheck check;
  check.block = block;
  check.cut = cut == 1;
  check.id = id;
  check.id_size = id_size;
  check.letterless_set = core::letterless_record_set();
  return core::pkbase_check_file(frame.object<cr_pkbase>(1), path, check, progress_of(frame));
}

cr_result get_block_at(cr_handle context, const wchar_t* path, int offset, const core::BlockOut& out) {
  // Only the three size pointers are required. The signature and id buffers may be null and are
  // passed on to the reader as they are.
  const bool arguments_right = path != nullptr && offset >= 0 && out.signature_size != nullptr &&
                               out.id_size != nullptr && out.block_length != nullptr;
  core::CallFrame frame;
  if (!frame.find(context).check(arguments_right).expect(CR_HANDLE_CONTEXT).take().ok()) return frame.result();
  return core::get_block_from_file(path, offset, out);
}

cr_result put_block_at(cr_handle context, const wchar_t* path, const void* signature, int signature_length,
                       const char* id, int id_length) {
  const bool arguments_right =
      path != nullptr && block_arguments_right(signature, signature_length, id, id_length);
  core::CallFrame frame;
  signature_block block;
  // The block is built only if the frame is still good. C++ evaluates the argument of check_result
  // before the call, so without this test signature_block_make would run on a null signature or a
  // bad length.
  if (frame.find(context).check(arguments_right).expect(CR_HANDLE_CONTEXT).ok()) {
    frame.check_result(core::signature_block_make(static_cast<const std::uint8_t*>(signature), id, id_length, &block));
  }
  // Building the block needs no context, so it comes before the take. The block has no initial
  // value and may be used only past this point.
  if (!frame.take().ok()) return frame.result();
  return core::append_block_to_path(path, block);
}

// The narrow path as a wide one; null when it is missing or too long, so
// that the worker answers CR_ERR_PARAM in its place among the checks.
const wchar_t* widened(const char* path, std::wstring& wide) {
  // The pointer returned leads into the caller's string, so that string must outlive the worker
  // and must not be changed meanwhile. The null test comes first, which keeps a missing path away
  // from the conversion.
  return path != nullptr && core::wide_path_from_ansi(path, wide) == CR_OK ? wide.c_str() : nullptr;
}

core::BlockOut block_out(void* signature, int* signature_size, char* id, int* id_size, int* block_length) {
  return {signature, signature_size, id, id_size, block_length};
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_sign_buf(cr_handle, cr_handle key, const void* data, int length, void* signature,
                                int* size) {
  core::CallFrame frame;
  // Signing an empty buffer is allowed: length may be 0, but data must still be non-null.
  frame.find(key).check(data != nullptr && signature != nullptr && size != nullptr && length >= 0);
  if (!frame.expect(CR_HANDLE_ELGKEY).room(size, SIGNATURE_SIZE).take(generator_needed()).ok()) return frame.result();
  return core::sign_buffer(frame.object<cr_elgkey>(), data, length, signature, size);
}

CR_EXPORT cr_result cr_check_buf(cr_handle context, cr_handle pubkey, const void* data, int length,
                                 const void* signature, int signature_length) {
  core::CallFrame frame;
  frame.find(pubkey).check(data != nullptr && signature != nullptr && length >= 0).expect(CR_HANDLE_PUBKEY);
  // A wrong signature length has its own code, CR_ERR_LENGTH, apart from the parameter errors
  // before it. The context comes from the handle given, not from the key, because public keys
  // belong to none here.
  if (!frame.check(signature_length == SIGNATURE_SIZE, CR_ERR_LENGTH).take_context(context).ok())
    return frame.result();
  // Index 0 is the public key, the first object found; take_context comes after it.
  return core::check_buffer(frame.object<cr_pubkey>(0), data, length, signature);
}

CR_EXPORT cr_result cr_sign_hash(cr_handle, cr_handle key, const void* digest, int digest_length,
                                 void* signature, int* size) {
  core::CallFrame frame;
  frame.find(key).check(digest != nullptr && signature != nullptr && size != nullptr).expect(CR_HANDLE_ELGKEY);
  // The digest must be exactly DIGEST_SIZE bytes, since sign_hash receives no length and relies on
  // this test. The room for the signature is tested before the generator is asked for.
  frame.check(digest_length == DIGEST_SIZE, CR_ERR_LENGTH).room(size, SIGNATURE_SIZE);
  if (!frame.take(generator_needed()).ok()) return frame.result();
  return core::sign_hash(frame.object<cr_elgkey>(), static_cast<const std::uint8_t*>(digest), signature, size);
}

CR_EXPORT cr_result cr_check_hash(cr_handle context, cr_handle pubkey, const void* digest, int digest_length,
                                  const void* signature, int signature_length) {
  core::CallFrame frame;
  frame.find(pubkey).check(digest != nullptr && signature != nullptr).expect(CR_HANDLE_PUBKEY);
  // One test covers both lengths, so CR_ERR_LENGTH does not tell the caller which of the two was
  // wrong.
  frame.check(digest_length == DIGEST_SIZE && signature_length == SIGNATURE_SIZE, CR_ERR_LENGTH);
  if (!frame.take_context(context).ok()) return frame.result();
  return core::check_hash(frame.object<cr_pubkey>(0), static_cast<const std::uint8_t*>(digest), signature);
}

CR_EXPORT cr_result cr_sign_file(cr_handle, cr_handle key, const char* path) {
  // Declared here rather than in widened() so that the wide characters live until sign_file_at
  // returns.
  std::wstring wide;
  return sign_file_at(key, widened(path, wide));
}

CR_EXPORT cr_result cr_sign_fileW(cr_handle, cr_handle key, const wchar_t* path) { return sign_file_at(key, path); }

CR_EXPORT cr_result cr_sign_hfile(cr_handle, cr_handle key, void* file) {
  core::CallFrame frame;
  // The file handle is only tested for plausibility at this stage; it is wrapped in a HandleFile
  // after the checks have passed and the context is held.
  frame.find(key).check(core::HandleFile::plausible(file)).expect(CR_HANDLE_ELGKEY);
  if (!frame.take(generator_needed()).ok()) return frame.result();
  core::HandleFile open_file(file);
  return core::sign_open_file(frame.object<cr_elgkey>(), open_file, progress_of(frame));
}

CR_EXPORT cr_result cr_check_file(cr_handle context, cr_handle base, const char* path, int block, int cut,
                                  char* id, int* id_size) {
  std::wstring wide;
  return check_file_at(context, base, widened(path, wide), block, cut, id, id_size);
}

CR_EXPORT cr_result cr_check_fileW(cr_handle context, cr_handle base, const wchar_t* path, int block, int cut,
                                   char* id, int* id_size) {
  return check_file_at(context, base, path, block, cut, id, id_size);
}

CR_EXPORT cr_result cr_file_get_sign_struct(cr_handle context, const char* path, int offset, void* signature,
                                            int* signature_size, char* id, int* id_size, int* block_length) {
  std::wstring wide;
  return get_block_at(context, widened(path, wide), offset,
                      block_out(signature, signature_size, id, id_size, block_length));
}

CR_EXPORT cr_result cr_file_get_sign_structW(cr_handle context, const wchar_t* path, int offset, void* signature,
                                             int* signature_size, char* id, int* id_size, int* block_length) {
  return get_block_at(context, path, offset, block_out(signature, signature_size, id, id_size, block_length));
}

CR_EXPORT cr_result cr_file_put_sign_struct(cr_handle context, const char* path, const void* signature,
                                            int signature_length, const char* id, int id_length) {
  std::wstring wide;
  return put_block_at(context, widened(path, wide), signature, signature_length, id, id_length);
}

CR_EXPORT cr_result cr_file_put_sign_structW(cr_handle context, const wchar_t* path, const void* signature,
                                             int signature_length, const char* id, int id_length) {
  return put_block_at(context, path, signature, signature_length, id, id_length);
}

CR_EXPORT cr_result cr_buf_get_sign_struct(cr_handle context, const void* data, int data_length, int offset,
                                           void* signature, int* signature_size, char* id, int* id_size,
                                           int* block_length) {
  // Zero data_length passes, and offset is not compared with data_length here; both go to
  // get_block_from_buffer for that.
  const bool arguments_right = data != nullptr && data_length >= 0 && offset >= 0 && signature_size != nullptr &&
                               id_size != nullptr && block_length != nullptr;
  core::CallFrame frame;
  if (!frame.find(context).check(arguments_right).expect(CR_HANDLE_CONTEXT).take().ok()) return frame.result();
  return core::get_block_from_buffer(static_cast<const std::uint8_t*>(data), data_length, offset,
                                     block_out(signature, signature_size, id, id_size, block_length));
}

CR_EXPORT cr_result cr_buf_put_sign_struct(cr_handle context, void* buffer, int data_length, int* buffer_size,
                                           const void* signature, int signature_length, const char* id,
                                           int id_length) {
  // The buffer itself is not among the tests; a null one goes on to put_block_to_buffer as given.
  const bool arguments_right = buffer_size != nullptr && data_length >= 0 &&
                               block_arguments_right(signature, signature_length, id, id_length);
  core::CallFrame frame;
  signature_block block;
  if (frame.find(context).check(arguments_right).expect(CR_HANDLE_CONTEXT).ok()) {
    frame.check_result(core::signature_block_make(static_cast<const std::uint8_t*>(signature), id, id_length, &block));
    // The fit depends on the finished block, so it is tested only after the block was made. A
    // second ok() is needed because the line above may just have failed.
    if (frame.ok()) frame.check_result(core::check_block_fits(data_length, block));
  }
  if (!frame.take().ok()) return frame.result();
  return core::put_block_to_buffer(static_cast<std::uint8_t*>(buffer), data_length, buffer_size, block);
}

}  // extern "C"
