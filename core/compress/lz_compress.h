// Compressing blocks of a stream: greedy LZ77 through hash chains, tokens
// coded with the stream's tree and the fixed prefix code; a block that
// would not come out shorter is stored.
#pragma once

#include <cstdint>

#include "core/compress/lz_format.h"
#include "core/compress/lz_stream.h"
#include "core/compress/lz_tree.h"
#include "core/cr_api.h"

namespace core::lz {

struct LzCompressor {
  LzStream stream;
  // The block is coded with a copy of the tree, kept only when the caller
  // takes the block: a retried block finds the stream as it was.
  LzTree block_tree;
  // Per window position, the previous position with the same hash
  // (NO_POSITION at a chain's end), and the chains' heads.
  std::uint16_t link[WINDOW_SPACE];
  std::uint16_t head[HASH_HEADS];
  std::uint8_t out[BLOCK_OUT_MAX];

  void reset() { stream.reset(); }
};

// Compresses `length` (0..8704, else 32) bytes into `output`. *size gives
// the buffer's size and gets the block's length; 49 when the buffer is
// smaller, and then the stream is as it was.
cr_result lz_compress_block(LzCompressor& compressor, const std::uint8_t* input, int length, std::uint8_t* output,
                            int* size);

}  // namespace core::lz
