// The sizes and limits of compressed blocks and of the streams that make
// them: LZ77 over an 8192-byte window, literals and lengths coded with an
// adaptive tree of 286 symbols, distances and long lengths with a fixed
// prefix code.
#pragma once

#include <cstdint>

namespace core::lz {

constexpr int BLOCK_MAX = 8704;        // uncompressed bytes of one block
constexpr int BLOCK_OUT_MAX = 8706;    // the longest block: stored, with its header
constexpr int BLOCK_INPUT_MAX = 8714;  // what the decompressor takes in
constexpr int HEADER_SIZE = 2;         // bits 0-14: n; bit 15: stored
constexpr std::uint16_t STORED_BIT = 0x8000;

constexpr int HISTORY = 7530;  // bytes of history kept between blocks
constexpr int WINDOW = 8192;   // matches reach at most WINDOW - 1 bytes back
constexpr int PRIMER = 254;    // spaces before the first block of a stream
constexpr std::uint8_t PRIMER_BYTE = 0x20;

constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 254;
constexpr int CANDIDATES = 160;  // chain entries whose first two bytes match
constexpr int HASH_HEADS = 4096;

constexpr int SYMBOLS = 286;              // 0..255 literals, 256..285 matches
constexpr int SHORT_MATCH_BASE = 253;     // symbol - 253 = length 3..31
constexpr int LONG_MATCH_SYMBOL = 285;    // length 32 + V
constexpr int LONG_MATCH_BASE = 32;
constexpr int V_MAX = 222;
constexpr int DISTANCE_VALUE_MAX = 8190;  // m = distance - 1
constexpr int DISTANCE_LOW_BITS = 5;

constexpr int TREE_SIZE = 2 * SYMBOLS - 1;  // node positions (T)
constexpr int TREE_ROOT = TREE_SIZE - 1;
constexpr std::uint16_t TREE_RESET_AT = 56816;  // root frequency that resets the tree

// The first byte of a compressed file.
constexpr std::uint8_t FILE_MAGIC = 0xB0;

}  // namespace core::lz
