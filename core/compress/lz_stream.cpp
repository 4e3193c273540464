/*
 * Moves a stream from block to block: start_block readies tree and history, commit takes the coded
 * block in.
 */
#include "core/compress/lz_stream.h"

#include <algorithm>
#include <cstring>

namespace core::lz {

int LzStream::start_block(LzTree& block_tree) {
  if (&block_tree != &tree) block_tree = tree;
  if (!continues || block_tree.root_frequency() >= TREE_RESET_AT) block_tree.reset();
  if (end + BLOCK_MAX > WINDOW_SPACE) {
    // With full blocks `end` goes 7530, 16234, 24938, 33642, so the fourth block is the first to
    // move the history.
    std::memmove(window, window + end - HISTORY, HISTORY);
    end = HISTORY;
  }
  if (continues) return valid;
  std::memset(window + end - PRIMER, PRIMER_BYTE, PRIMER);
  return PRIMER;
}

void LzStream::commit(int block_valid, int n, const LzTree& block_tree) {
  end += n;
  valid = std::min(HISTORY, block_valid + n);
  if (&block_tree != &tree) tree = block_tree;
  continues = true;
}

}  // namespace core::lz
