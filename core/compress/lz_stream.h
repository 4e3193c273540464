// The state of one compression or decompression stream, carried from block
// to block: the history, how much of it belongs to the stream, the tree.
// Fixed sizes, no allocation: it lives in a library context.
#pragma once

#include <cstdint>

#include "core/compress/lz_format.h"
#include "core/compress/lz_tree.h"

namespace core::lz {

// The window holds the history and the block being coded one after the
// other, so that matches reach across both; it has room for a few blocks,
// so that the history moves to its start only every few blocks.
constexpr int WINDOW_SPACE = HISTORY + 3 * BLOCK_MAX;

struct LzStream {
  std::uint8_t window[WINDOW_SPACE];
  int end = HISTORY;  // where the history ends and the next block goes
  // How many bytes before `end` this stream wrote (the 254 spaces
  // included), at most HISTORY. Bytes before them are left from an earlier
  // stream and are never referred to: the other side never had them.
  int valid = 0;
  bool continues = false;  // the next block goes on from this history and tree
  bool broken = false;     // a block was refused: 48 until a reset
  LzTree tree;

  LzStream() { tree.reset(); }

  void reset() {
    continues = false;
    broken = false;
    valid = 0;
  }

  // Prepares `tree` and the history for the next block: a fresh stream
  // gets the initial tree and 254 spaces; a long-used tree starts again.
  // Returns the valid history count for the block.
  int start_block(LzTree& block_tree);

  // The block of n bytes at `end` (coded with `block_tree`) becomes part of
  // the stream's history.
  void commit(int block_valid, int n, const LzTree& block_tree);

  std::uint8_t* block() { return window + end; }
};

}  // namespace core::lz
