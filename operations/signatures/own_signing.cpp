/*
 * Signs a file with a single core call, or for a detached block hashes it, signs the digest,
 * fetches the key's identifier and stores the block, each step running only while the result is 0.
 */
#include "operations/signatures/own_signing.h"

#include "operations/files/core_file_calls.h"

namespace operations {
namespace {

constexpr int signature_size = 64;
constexpr int id_field = 33;

}  // namespace

int sign_one_file(const binding::CoreTable& core, cr_handle context, cr_handle key, bool detached,
                  const std::string& file, const std::string& detached_path, PrefixShortfall* shortfall) {
  // `shortfall` is not touched on this path.
  if (!detached) return core_sign_file(core, context, key, file);
  cr_handle hash = 0;
  unsigned char digest[digest_size];
  // The 0 leaves no bytes off the end, as check_own_blocks does for detached blocks.
  int result = hash_file_prefix(core, context, file, 0, &hash, digest, shortfall);
  unsigned char signature[signature_size];
  int signature_length = signature_size;
  char id[id_field] = {};
  int id_length = id_field;
  if (result == 0) result = core.cr_sign_hash(context, key, digest, digest_size, signature, &signature_length);
  if (result == 0) result = core.cr_elgkey_getid(context, key, id, &id_length);
  if (result == 0)
    result = core_put_sign_struct(core, context, detached_path, signature, signature_length, id, id_length);
  // Closed after a failed step too; `hash` is still 0 if none was opened.
  if (hash != 0) core.cr_hash_close(hash);
  return result;
}

}  // namespace operations
