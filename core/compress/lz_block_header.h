// The two-byte header of a compressed block: n and the stored flag.
#pragma once

#include <cstdint>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "core/compress/lz_format.h"

namespace core::lz {

struct BlockHeader {
  int length;  // uncompressed bytes
  bool stored;
};

// `in` holds at least HEADER_SIZE bytes (the callers check the length).
inline BlockHeader read_block_header(const std::uint8_t* in) {
  std::uint16_t word = 0;
  ByteReader(in, HEADER_SIZE).get_u16_le(&word);
  return {static_cast<int>(word & 0x7FFFu), (word & STORED_BIT) != 0};
}

inline void write_block_header(std::uint8_t* out, BlockHeader header) {
  ByteWriter(out, HEADER_SIZE).put_u16_le(static_cast<std::uint16_t>(header.length | (header.stored ? STORED_BIT : 0u)));
}

}  // namespace core::lz
