// The /n and /e modes: the signature blocks of each file counted from its
// end, and with /e the newest N of them cut off.
#pragma once

#include <cstdint>
#include <string>

#include "operations/signatures/own_blocks.h"

namespace console {

class Tool;

using operations::truncate_file_tail;

// The smallest count over the mask's files, at most N. Both letters in one
// run share one pass: the second returns the first's result.
int count_or_delete_signatures(Tool& tool);

}  // namespace console
