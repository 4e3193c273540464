/*
 * Hashes a buffer in one pass through a hash object of the core.
 */
#include "operations/files/buffer_hash.h"

namespace operations {

int hash_buffer(const binding::CoreTable& core, const void* data, int length,
                unsigned char (&digest)[buffer_digest_size]) {
  // All four are checked first, so no object is opened that could not be closed.
  if (core.cr_hash_open == nullptr || core.cr_hash_calc == nullptr || core.cr_hash_return == nullptr ||
      core.cr_hash_close == nullptr)
    return -1;
  cr_handle hash = 0;
  int result = core.cr_hash_open(&hash);
  if (result != 0) return result;
  int size = buffer_digest_size;
  result = core.cr_hash_calc(hash, data, length);
  if (result == 0) result = core.cr_hash_return(hash, digest, &size);
  // Runs after a failed calculation too; its own code is dropped.
  core.cr_hash_close(hash);
  return result;
}

}  // namespace operations
