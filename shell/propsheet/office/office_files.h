// The files an opening in Office works on: the document's copy (the result
// file of the two-argument mode, or a copy in the user's private temporary
// folder) and the signatures cut from it.
#pragma once

#include <cstdint>
#include <string>

#include "core/binding/core_table.h"

namespace propsheet {

enum CopyResult : int {
  copy_done = 0,
  copy_not_opened = 1,  // the source does not open, or no new file can be made beside the target
  copy_short = 2,       // a write, the sync or the move into place failed
};

// Copies `source` to `target` in pieces of 32192 bytes through a new file
// beside the target moved over it at the end: on any failure the target is
// as it was.
int CopyDocument(const std::string& source, const std::string& target);

// The path of the document's copy in the user's private temporary folder,
// under the document's own name; false when that folder cannot be made or
// the path is too long.
bool TempCopyPath(const std::string& document, std::string& out);

// The bytes the newest `limit` signature blocks of `path` take (0 for none),
// read in a context opened for the walk and released after it.
std::int64_t DocumentBlocksLength(const binding::CoreTable& core, const std::string& path, int limit);

// Cuts the `rows` newest signature blocks off `path`; nothing in CMS mode.
// A file that is all blocks is deleted. False when the file cannot be cut.
bool CutSignatures(const binding::CoreTable& core, const std::string& path, int rows, bool cms_mode);

}  // namespace propsheet
