// The suite's own signature blocks at the end of a file (or of its ".sgn"),
// read from the newest: each block's signature, its signer's identifier
// and the bytes it and the newer ones take; cutting the newest off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/binding/core_table.h"

namespace operations {

constexpr int result_no_signature = 11;

struct OwnBlock {
  int result = 0;         // the core's answer for this block
  std::int64_t tail = 0;  // the bytes this block and the newer ones take
  std::string raw_id;     // the signer's identifier as the core gives it (866)
  std::vector<unsigned char> signature;
};

// The blocks from the newest, at most `limit`. The walk stops before a
// "no signature" answer after the first block, and after (and with) any
// other failing answer; a file without blocks gives one block with 11.
std::vector<OwnBlock> read_own_blocks(const binding::CoreTable& core, cr_handle context, const std::string& path,
                                      int limit);

// The number of blocks at the end of the file, at most `limit`, and the
// bytes they take: false when a block cannot be read.
bool count_own_blocks(const binding::CoreTable& core, cr_handle context, const std::string& path, int limit, int& count,
                      std::int64_t& tail);

// The bytes the newest `n` blocks take, or fewer: the blocks read before
// the first that cannot be.
std::int64_t last_blocks_length(const binding::CoreTable& core, cr_handle context, const std::string& path, int n);

// Moves the end of the file back by `n` bytes: 0, or -1 when it cannot
// (errno tells why).
int truncate_file_tail(const std::string& path, std::int64_t n);

// Removes the newest blocks, the last `tail` bytes: a ".sgn" (`detached`)
// left empty is deleted, a signed file itself stays, at worst empty. 0, or
// -1 when the file cannot be cut (errno tells why).
int cut_newest_blocks(const std::string& path, std::int64_t tail, bool detached);

}  // namespace operations
