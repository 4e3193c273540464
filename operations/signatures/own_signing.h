// One file signed with a signature key of the suite: a block appended to
// the file, or added to its detached ".sgn" file over the file's digest.
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "operations/files/file_hash.h"

namespace operations {

// Appends the block to `file`, or with `detached` set adds it to the file
// `detached_path` names: 0 or the first failing code. The file's digest
// for a detached block tells a read that ended early through `shortfall`.
int sign_one_file(const binding::CoreTable& core, cr_handle context, cr_handle key, bool detached,
                  const std::string& file, const std::string& detached_path, PrefixShortfall* shortfall = nullptr);

}  // namespace operations
