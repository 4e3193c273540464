#include "core/signature/file_signing.h"

#include <cstdint>

#include "core/result_codes.h"
#include "core/signature/digest_signing.h"
#include "core/signature/signature_block.h"
#include "core/signature/signature_block_io.h"
#include "platform/secure_wipe.h"

namespace {

// The block for the file's whole contents.
cr_result block_over_file(const cr_elgkey& key, core::SignedFile& file, const core::Progress& progress,
                          signature_block* block) {
  // The identifier first: a key without one would make a block nothing
  // can read, after all the hashing.
  const std::uint8_t none[SIGNATURE_SIZE] = {};
  cr_result result = core::signature_block_make(none, key.id, KEY_ID_FIELD_SIZE, block);
  if (result != CR_OK) return result;
  const std::int64_t length = file.length();
  if (length < 0) return CR_ERR_LENGTH;
  std::uint8_t digest[DIGEST_SIZE];
  result = core::file_digest(file, length, progress, digest);
  if (result == CR_OK) result = core::sign_digest(key, digest, block->signature);
  platform::secure_wipe(digest, sizeof digest);
  return result;
}

}  // namespace

namespace core {

cr_result sign_file_at_path(const cr_elgkey& key, const std::wstring& path, const Progress& progress) {
  signature_block block;
  {
    PathFile file(path, "rb");
    if (!file.is_open()) return CR_ERR_OPEN_FILE;
    cr_result result = block_over_file(key, file, progress, &block);
    if (result != CR_OK) return result;
  }
  PathFile file(path, "ab");
  if (!file.is_open()) return CR_ERR_OPEN_FILE;
  cr_result result = append_block(file, block);
  if (!file.close() && result == CR_OK) result = CR_ERR_WRITE_FILE;
  return result;
}

cr_result sign_open_file(const cr_elgkey& key, SignedFile& file, const Progress& progress) {
  signature_block block;
  cr_result result = block_over_file(key, file, progress, &block);
  return result != CR_OK ? result : append_block(file, block);
}

}  // namespace core
