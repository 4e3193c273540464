// Signatures through the exports: signing and checking buffers and
// digests, signing files (by path or open handle), checking the k-th block
// of a file against a public-key base, and reading and writing signature
// blocks in files and buffers.
//
// Signing takes the key's context with the generator (the leading context
// argument is not used); everything else takes the given context.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/api/call_frame.h"
#include "core/api/context.h"
#include "core/api/key_handles.h"
#include "core/api/library_state.h"
#include "core/api/wide_path.h"
#include "core/cr_api.h"
#include "core/gost/hash/gost_hash.h"
#include "core/pkbase/pkbase.h"
#include "core/pkbase/pkbase_object.h"
#include "core/pubkey/key_objects.h"
#include "core/result_codes.h"
#include "core/signature/block_check.h"
#include "core/signature/digest_signing.h"
#include "core/signature/file_digest.h"
#include "core/signature/file_signing.h"
#include "core/signature/signature_block.h"
#include "core/signature/signature_block_io.h"
#include "core/signature/signed_file.h"
#include "platform/secure_wipe.h"

namespace {

// The outer checks in their order: 39 before start-up, 33 for an unknown
// handle, 32 when the caller's arguments are wrong, 34 for a handle of
// another kind or a dead object.
template <typename T>
cr_result outer_checks(cr_handle handle, std::uint32_t expected, bool arguments_right, T** object = nullptr) {
  if (!core::library_initialised()) return CR_ERR_NOT_INIT;
  CoreObject* found = nullptr;
  std::uint32_t tag = 0;
  cr_result result = core::find_object(handle, &found, &tag);
  if (result != CR_OK) return result;
  if (!arguments_right) return CR_ERR_PARAM;
  result = core::check_kind(found, tag, expected);
  if (result == CR_OK && object != nullptr) *object = static_cast<T*>(found);
  return result;
}

cr_result key_checks(cr_handle key, bool arguments_right) {
  return outer_checks<cr_elgkey>(key, CR_HANDLE_ELGKEY, arguments_right);
}

cr_result context_checks(cr_handle context, bool arguments_right) {
  return outer_checks<cr_context>(context, CR_HANDLE_CONTEXT, arguments_right);
}

// Signing runs under the key's own context, which must have a seeded
// generator.
cr_result take_key(core::BusyContext& frame, cr_handle key) {
  core::ContextNeeds needs;
  needs.generator = true;
  return frame.take(key, CR_HANDLE_ELGKEY, needs);
}

const cr_elgkey& key_of(const core::BusyContext& frame) { return *static_cast<const cr_elgkey*>(frame.object()); }

core::Progress progress_of(const core::BusyContext& frame) {
  return {frame.context()->progress, frame.context()->progress_argument};
}

void buffer_digest(const void* data, int length, std::uint8_t digest[DIGEST_SIZE]) {
  gost_hash_state state;
  gost_hash_init(&state);
  gost_hash_update(data, length, &state);
  gost_hash_final(digest, &state);
}

// The 49 answer of a signature buffer: 64 bytes are needed.
bool signature_room(int* size) {
  if (*size >= SIGNATURE_SIZE) return true;
  *size = SIGNATURE_SIZE;
  return false;
}

cr_result sign_into(const cr_elgkey& key, const std::uint8_t digest[DIGEST_SIZE], void* signature, int* size) {
  std::uint8_t made[SIGNATURE_SIZE];
  cr_result result = core::sign_digest(key, digest, made);
  if (result == CR_OK) {
    std::memcpy(signature, made, sizeof made);
    *size = SIGNATURE_SIZE;
  }
  return result;
}

// Verification takes the given context; the public key itself belongs to none.
cr_result verify_with_pubkey(cr_handle context, const cr_pubkey& key, const std::uint8_t digest[DIGEST_SIZE],
                             const void* signature) {
  core::BusyContext frame;
  cr_result result = frame.take(context, CR_HANDLE_CONTEXT, core::ContextNeeds{});
  if (result != CR_OK) return result;
  return core::verify_digest(key.record, key.param_set, digest, static_cast<const std::uint8_t*>(signature));
}

// A block read for the caller: the signature, the identifier with its zero
// (the size its length) and the block's length; 49 with 64 and 33 when the
// buffers cannot take them.
bool block_room(const void* signature, const int* signature_size, const char* id, const int* id_size) {
  return signature != nullptr && *signature_size >= SIGNATURE_SIZE && id != nullptr &&
         *id_size > KEY_ID_FIELD_SIZE;
}

cr_result give_block(cr_result result, const signature_block& block, void* signature, int* signature_size,
                     char* id, int* id_size, int* block_length) {
  if (result == CR_ERR_BUFFER) {
    *signature_size = SIGNATURE_SIZE;
    *id_size = KEY_ID_FIELD_SIZE + 1;
  }
  if (result != CR_OK) return result;
  std::memcpy(signature, block.signature, SIGNATURE_SIZE);
  *signature_size = SIGNATURE_SIZE;
  std::memcpy(id, block.id, static_cast<std::size_t>(block.id_length) + 1);
  *id_size = block.id_length;
  *block_length = block.size();
  return CR_OK;
}

bool block_arguments_right(const void* signature, int signature_length, const char* id, int id_length) {
  return signature != nullptr && id != nullptr && signature_length == SIGNATURE_SIZE && id_length >= 1 &&
         id_length <= KEY_ID_FIELD_SIZE;
}

cr_result sign_file_worker(cr_handle key, const wchar_t* path) {
  cr_result result = key_checks(key, path != nullptr);
  if (result != CR_OK) return result;
  core::BusyContext frame;
  result = take_key(frame, key);
  if (result != CR_OK) return result;
  return core::sign_file_at_path(key_of(frame), path, progress_of(frame));
}

cr_result check_file_worker(cr_handle context, cr_handle base, const wchar_t* path, int block, int cut, char* id,
                            int* id_size) {
  const bool arguments_right = path != nullptr && block >= 1 && block <= core::CHECK_BLOCK_MAX &&
                               (cut == 0 || cut == 1) && id != nullptr && id_size != nullptr;
  cr_result result = context_checks(context, arguments_right);
  if (result != CR_OK) return result;
  if (*id_size <= KEY_ID_FIELD_SIZE) {
    *id_size = KEY_ID_FIELD_SIZE + 1;
    return CR_ERR_BUFFER;
  }
  core::BusyContext frame;
  result = frame.take(context, CR_HANDLE_CONTEXT, core::ContextNeeds{});
  if (result != CR_OK) return result;
  cr_pkbase* found = nullptr;
  result = core::find_typed(base, CR_HANDLE_PKBASE, &found);
  if (result != CR_OK) return result;
  core::BlockCheck check;
  check.block = block;
  check.cut = cut == 1;
  check.id = id;
  check.id_size = id_size;
  check.letterless_set = core::letterless_record_set();
  const core::SignerLookup find_signer = [found](const char* signer, std::uint8_t record[PUBLIC_KEY_RECORD_SIZE]) {
    return core::pkbase_find_record(*found, signer, record, nullptr);
  };
  return core::check_file_block(find_signer, path, check, progress_of(frame));
}

cr_result file_get_worker(cr_handle context, const wchar_t* path, int offset, void* signature,
                          int* signature_size, char* id, int* id_size, int* block_length) {
  const bool arguments_right = path != nullptr && offset >= 0 && signature_size != nullptr &&
                               id_size != nullptr && block_length != nullptr;
  cr_result result = context_checks(context, arguments_right);
  if (result != CR_OK) return result;
  core::BusyContext frame;
  result = frame.take(context, CR_HANDLE_CONTEXT, core::ContextNeeds{});
  if (result != CR_OK) return result;
  core::PathFile file(path, "rb");
  if (!file.is_open()) return CR_ERR_OPEN_FILE;
  const std::int64_t length = file.length();
  if (length < 0) return CR_ERR_LENGTH;
  signature_block block;
  result = core::read_block_from_file(file, length, offset, block_room(signature, signature_size, id, id_size),
                                      &block);
  return give_block(result, block, signature, signature_size, id, id_size, block_length);
}

cr_result file_put_worker(cr_handle context, const wchar_t* path, const void* signature, int signature_length,
                          const char* id, int id_length) {
  const bool arguments_right =
      path != nullptr && block_arguments_right(signature, signature_length, id, id_length);
  cr_result result = context_checks(context, arguments_right);
  if (result != CR_OK) return result;
  signature_block block;
  result = core::signature_block_make(static_cast<const std::uint8_t*>(signature), id, id_length, &block);
  if (result != CR_OK) return result;
  core::BusyContext frame;
  result = frame.take(context, CR_HANDLE_CONTEXT, core::ContextNeeds{});
  if (result != CR_OK) return result;
  return core::append_block_to_path(path, block);
}

// The narrow path as a wide one; null when it is missing or too long, so
// that the worker answers 32 in its place among the checks.
const wchar_t* widened(const char* path, std::wstring& wide) {
  return path != nullptr && core::wide_path_from_ansi(path, wide) == CR_OK ? wide.c_str() : nullptr;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_sign_buf(cr_handle, cr_handle key, const void* data, int length, void* signature,
                                int* size) {
  cr_result result = key_checks(key, data != nullptr && signature != nullptr && size != nullptr && length >= 0);
  if (result != CR_OK) return result;
  if (!signature_room(size)) return CR_ERR_BUFFER;
  core::BusyContext frame;
  result = take_key(frame, key);
  if (result != CR_OK) return result;
  std::uint8_t digest[DIGEST_SIZE];
  buffer_digest(data, length, digest);
  result = sign_into(key_of(frame), digest, signature, size);
  platform::secure_wipe(digest, sizeof digest);
  return result;
}

CR_EXPORT cr_result cr_check_buf(cr_handle context, cr_handle pubkey, const void* data, int length,
                                 const void* signature, int signature_length) {
  cr_pubkey* key = nullptr;
  cr_result result =
      outer_checks(pubkey, CR_HANDLE_PUBKEY, data != nullptr && signature != nullptr && length >= 0, &key);
  if (result != CR_OK) return result;
  if (signature_length != SIGNATURE_SIZE) return CR_ERR_LENGTH;
  std::uint8_t digest[DIGEST_SIZE];
  buffer_digest(data, length, digest);
  return verify_with_pubkey(context, *key, digest, signature);
}

CR_EXPORT cr_result cr_sign_hash(cr_handle, cr_handle key, const void* digest, int digest_length,
                                 void* signature, int* size) {
  cr_result result = key_checks(key, digest != nullptr && signature != nullptr && size != nullptr);
  if (result != CR_OK) return result;
  if (digest_length != DIGEST_SIZE) return CR_ERR_LENGTH;
  if (!signature_room(size)) return CR_ERR_BUFFER;
  core::BusyContext frame;
  result = take_key(frame, key);
  if (result != CR_OK) return result;
  return sign_into(key_of(frame), static_cast<const std::uint8_t*>(digest), signature, size);
}

CR_EXPORT cr_result cr_check_hash(cr_handle context, cr_handle pubkey, const void* digest, int digest_length,
                                  const void* signature, int signature_length) {
  cr_pubkey* key = nullptr;
  cr_result result = outer_checks(pubkey, CR_HANDLE_PUBKEY, digest != nullptr && signature != nullptr, &key);
  if (result != CR_OK) return result;
  if (digest_length != DIGEST_SIZE || signature_length != SIGNATURE_SIZE) return CR_ERR_LENGTH;
  return verify_with_pubkey(context, *key, static_cast<const std::uint8_t*>(digest), signature);
}

CR_EXPORT cr_result cr_sign_file(cr_handle, cr_handle key, const char* path) {
  std::wstring wide;
  return sign_file_worker(key, widened(path, wide));
}

CR_EXPORT cr_result cr_sign_fileW(cr_handle, cr_handle key, const wchar_t* path) {
  return sign_file_worker(key, path);
}

CR_EXPORT cr_result cr_sign_hfile(cr_handle, cr_handle key, void* file) {
  cr_result result = key_checks(key, core::HandleFile::plausible(file));
  if (result != CR_OK) return result;
  core::BusyContext frame;
  result = take_key(frame, key);
  if (result != CR_OK) return result;
  core::HandleFile open_file(file);
  return core::sign_open_file(key_of(frame), open_file, progress_of(frame));
}

CR_EXPORT cr_result cr_check_file(cr_handle context, cr_handle base, const char* path, int block, int cut,
                                  char* id, int* id_size) {
  std::wstring wide;
  return check_file_worker(context, base, widened(path, wide), block, cut, id, id_size);
}

CR_EXPORT cr_result cr_check_fileW(cr_handle context, cr_handle base, const wchar_t* path, int block, int cut,
                                   char* id, int* id_size) {
  return check_file_worker(context, base, path, block, cut, id, id_size);
}

CR_EXPORT cr_result cr_file_get_sign_struct(cr_handle context, const char* path, int offset, void* signature,
                                            int* signature_size, char* id, int* id_size, int* block_length) {
  std::wstring wide;
  return file_get_worker(context, widened(path, wide), offset, signature, signature_size, id, id_size,
                         block_length);
}

CR_EXPORT cr_result cr_file_get_sign_structW(cr_handle context, const wchar_t* path, int offset, void* signature,
                                             int* signature_size, char* id, int* id_size, int* block_length) {
  return file_get_worker(context, path, offset, signature, signature_size, id, id_size, block_length);
}

CR_EXPORT cr_result cr_file_put_sign_struct(cr_handle context, const char* path, const void* signature,
                                            int signature_length, const char* id, int id_length) {
  std::wstring wide;
  return file_put_worker(context, widened(path, wide), signature, signature_length, id, id_length);
}

CR_EXPORT cr_result cr_file_put_sign_structW(cr_handle context, const wchar_t* path, const void* signature,
                                             int signature_length, const char* id, int id_length) {
  return file_put_worker(context, path, signature, signature_length, id, id_length);
}

CR_EXPORT cr_result cr_buf_get_sign_struct(cr_handle context, const void* data, int data_length, int offset,
                                           void* signature, int* signature_size, char* id, int* id_size,
                                           int* block_length) {
  const bool arguments_right = data != nullptr && data_length >= 0 && offset >= 0 && signature_size != nullptr &&
                               id_size != nullptr && block_length != nullptr;
  cr_result result = context_checks(context, arguments_right);
  if (result != CR_OK) return result;
  core::BusyContext frame;
  result = frame.take(context, CR_HANDLE_CONTEXT, core::ContextNeeds{});
  if (result != CR_OK) return result;
  signature_block block;
  result = core::read_block_from_buffer(static_cast<const std::uint8_t*>(data), data_length, offset,
                                        block_room(signature, signature_size, id, id_size), &block);
  return give_block(result, block, signature, signature_size, id, id_size, block_length);
}

CR_EXPORT cr_result cr_buf_put_sign_struct(cr_handle context, void* buffer, int data_length, int* buffer_size,
                                           const void* signature, int signature_length, const char* id,
                                           int id_length) {
  const bool arguments_right = buffer_size != nullptr && data_length >= 0 &&
                               block_arguments_right(signature, signature_length, id, id_length);
  cr_result result = context_checks(context, arguments_right);
  if (result != CR_OK) return result;
  signature_block block;
  result = core::signature_block_make(static_cast<const std::uint8_t*>(signature), id, id_length, &block);
  if (result != CR_OK) return result;
  const std::int64_t needed = static_cast<std::int64_t>(data_length) + block.size();
  if (needed > INT32_MAX) return CR_ERR_PARAM;
  core::BusyContext frame;
  result = frame.take(context, CR_HANDLE_CONTEXT, core::ContextNeeds{});
  if (result != CR_OK) return result;
  if (buffer == nullptr || *buffer_size < needed) {
    *buffer_size = static_cast<int>(needed);
    return CR_ERR_BUFFER;
  }
  std::uint8_t bytes[SIGN_BLOCK_MAX];
  core::signature_block_encode(block, bytes);
  std::memcpy(static_cast<std::uint8_t*>(buffer) + data_length, bytes, static_cast<std::size_t>(block.size()));
  *buffer_size = static_cast<int>(needed);
  return CR_OK;
}

}  // extern "C"
