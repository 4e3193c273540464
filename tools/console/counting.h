// The /n and /e modes: the signature blocks of each file counted from its
// end, and with /e the newest N of them cut off.
#pragma once

#include <cstdint>
#include <string>

namespace console {

class Tool;

// Moves the end of the file back by `n` bytes: 0, or -1 when it cannot.
int truncate_file_tail(const std::string& path, std::int64_t n);

// The smallest count over the mask's files, at most N. Both letters in one
// run share one pass: the second returns the first's result.
int count_or_delete_signatures(Tool& tool);

}  // namespace console
