// The suite's own signature blocks of a file checked against a public-key
// base, from the newest: each block's signer found in the base, then its
// signature over the digest of the bytes it covers (all the digests from
// one read of the file).
#pragma once

#include <string>
#include <vector>

#include "core/binding/core_table.h"

namespace operations {

constexpr int result_key_unknown = 19;

struct OwnVerdict {
  int result = 0;      // 0 true, 2 false, 19 not in the base, 11 no block, or the failing code
  std::string raw_id;  // the signer's identifier as the core gives it (866)
};

// The blocks of `signature_file` (the file itself or its ".sgn"), at most
// `limit`, as read_own_blocks reads them, each with its verdict. The
// digests are of `file` without the bytes each block and the newer ones
// take, or (`detached`) of the whole file. Without a base (0) every block
// read is not registered (19).
std::vector<OwnVerdict> check_own_blocks(const binding::CoreTable& core, cr_handle context, cr_handle base,
                                         const std::string& file, const std::string& signature_file, int limit,
                                         bool detached);

}  // namespace operations
