// One file signed with a signature key of the suite: a block appended to
// the file, or added to its detached ".sgn" file over the file's digest.
#pragma once

#include <string>

#include "core/binding/core_table.h"

namespace operations {

// Appends the block to `file`, or with `detached` set adds it to the file
// `detached_path` names: 0 or the first failing code.
int sign_one_file(const binding::CoreTable& core, cr_handle context, cr_handle key, bool detached,
                  const std::string& file, const std::string& detached_path);

}  // namespace operations
