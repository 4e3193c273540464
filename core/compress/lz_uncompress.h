// Decompressing blocks of a stream. Blocks are outside data: every field
// is checked before a byte is written out, and a refused block (48) breaks
// the stream until it is reset.
#pragma once

#include <cstdint>

#include "core/compress/lz_stream.h"
#include "core/cr_api.h"

namespace core::lz {

struct LzDecompressor {
  LzStream stream;

  void reset() { stream.reset(); }
};

// Decompresses a block of `length` (0..8714, else 32) bytes into `output`.
// *size gives the buffer's size and gets the number of bytes; 49 when the
// buffer is smaller (the stream as it was); 48 for a block that is not one
// of this stream's, and for every block after it until a reset.
cr_result lz_uncompress_block(LzDecompressor& decompressor, const std::uint8_t* block, int length,
                              std::uint8_t* output, int* size);

}  // namespace core::lz
