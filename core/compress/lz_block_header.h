// The two-byte header of a compressed block: n and the stored flag.
#pragma once

#include <cstdint>

#include "core/compress/lz_format.h"

namespace core::lz {

struct BlockHeader {
  int length;  // uncompressed bytes
  bool stored;
};

inline BlockHeader read_block_header(const std::uint8_t* in) {
  const unsigned word = static_cast<unsigned>(in[0]) | static_cast<unsigned>(in[1]) << 8;
  return {static_cast<int>(word & 0x7FFFu), (word & STORED_BIT) != 0};
}

inline void write_block_header(std::uint8_t* out, BlockHeader header) {
  const unsigned word = static_cast<unsigned>(header.length) | (header.stored ? STORED_BIT : 0u);
  out[0] = static_cast<std::uint8_t>(word);
  out[1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace core::lz
