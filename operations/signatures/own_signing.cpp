#include "operations/signatures/own_signing.h"

#include "operations/files/core_text.h"
#include "operations/files/file_hash.h"

namespace operations {
namespace {

constexpr int signature_size = 64;
constexpr int id_field = 33;

}  // namespace

int sign_one_file(const binding::CoreTable& core, cr_handle context, cr_handle key, bool detached,
                  const std::string& file, const std::string& detached_path) {
  if (!detached) return core.cr_sign_fileW(context, key, wide_path(file).c_str());
  cr_handle hash = 0;
  unsigned char digest[digest_size];
  int result = hash_file_prefix(core, context, file, 0, &hash, digest);
  unsigned char signature[signature_size];
  int signature_length = signature_size;
  char id[id_field] = {};
  int id_length = id_field;
  if (result == 0) result = core.cr_sign_hash(context, key, digest, digest_size, signature, &signature_length);
  if (result == 0) result = core.cr_elgkey_getid(context, key, id, &id_length);
  if (result == 0)
    result = core.cr_file_put_sign_structW(context, wide_path(detached_path).c_str(), signature, signature_length, id,
                                           id_length);
  if (hash != 0) core.cr_hash_close(hash);
  return result;
}

}  // namespace operations
