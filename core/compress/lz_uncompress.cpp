/*
 * Decodes one block at a time into the stream's window and copies it to the caller only when the
 * whole block was good. Stored blocks bypass the window and end the current history. The checks
 * that can still leave the stream as it was come before start_block, because decoding changes the
 * tree in place.
 */
#include "core/compress/lz_uncompress.h"

#include <cstring>

#include "core/compress/lz_bits.h"
#include "core/compress/lz_block_header.h"
#include "core/compress/lz_static_code.h"
#include "core/result_codes.h"

namespace core::lz {
namespace {

// Copies as if one byte at a time, so that a short distance repeats bytes.
void copy_match(std::uint8_t* to, const std::uint8_t* from, int length) {
  if (to - from >= length) {
    std::memcpy(to, from, static_cast<std::size_t>(length));
  } else {
    // Distance 1 and length 5 repeat the last byte five times; memcpy must not be given such
    // overlapping ranges.
    for (int i = 0; i < length; ++i) to[i] = from[i];
  }
}

// Decodes the payload into the window after the history; false for a
// token the stream cannot have made.
bool decode_block(LzStream& stream, int valid, int n, const std::uint8_t* payload, int payload_length) {
  LzTree& tree = stream.tree;
  BitReader bits(payload, static_cast<std::size_t>(payload_length));
  std::uint8_t* window = stream.window;
  const int start = stream.end - valid;
  const int end = stream.end + n;
  int p = stream.end;
  while (p < end) {
    LzPath path;
    const int symbol = tree.read(bits, path);
    tree.update(path);
    if (symbol < 256) {
      window[p++] = static_cast<std::uint8_t>(symbol);
    } else {
      // Symbols 256 to 284 give lengths 3 to 31.
      int length = symbol - SHORT_MATCH_BASE;
      if (symbol == LONG_MATCH_SYMBOL) {
        const int v = read_static(bits);
        if (v > V_MAX) return false;
        length = LONG_MATCH_BASE + v;
      }
      const int high = read_static(bits);
      // High part 3 and low bits 5 give 3 * 32 + 5 = 101, a distance of 102 bytes.
      const int distance_value = (high << DISTANCE_LOW_BITS) | static_cast<int>(bits.bits(DISTANCE_LOW_BITS));
      const int from = p - distance_value - 1;
      // Keeps the copy within this block and its source within the stream's own bytes, before
      // anything is copied.
      if (distance_value > DISTANCE_VALUE_MAX || length > end - p || from < start) return false;
      copy_match(window + p, window + from, length);
      p += length;
    }
    if (bits.ran_out()) return false;
  }
  return true;
}

}  // namespace

cr_result lz_uncompress_block(LzDecompressor& d, const std::uint8_t* block, int length, std::uint8_t* output,
                              int* size) {
  if (length < 0 || length > BLOCK_INPUT_MAX) return CR_ERR_PARAM;
  LzStream& stream = d.stream;
  if (stream.broken || length < HEADER_SIZE) {
    stream.broken = true;
    return CR_ERR_COMPRESS;
  }
  const BlockHeader header = read_block_header(block);
  const int n = header.length;
  const int payload_length = length - HEADER_SIZE;
  if (n > BLOCK_MAX || (header.stored && payload_length < n)) {
    stream.broken = true;
    return CR_ERR_COMPRESS;
  }
  // Nothing in the stream has changed yet, so the caller can retry the same block with a larger
  // buffer.
  if (*size < n) {
    *size = n;
    return CR_ERR_BUFFER;
  }
  if (header.stored) {
    if (n > 0) std::memcpy(output, block + HEADER_SIZE, static_cast<std::size_t>(n));
    // The next compressed block starts with the initial tree and fresh spaces.
    stream.continues = false;
    *size = n;
    return CR_OK;
  }
  const int valid = stream.start_block(stream.tree);
  if (!decode_block(stream, valid, n, block + HEADER_SIZE, payload_length)) {
    // The tree has already counted part of the bad block, so the stream cannot go on.
    stream.broken = true;
    return CR_ERR_COMPRESS;
  }
  // Must come before commit, which moves `end` and with it block().
  if (n > 0) std::memcpy(output, stream.block(), static_cast<std::size_t>(n));
  stream.commit(valid, n, stream.tree);
  *size = n;
  return CR_OK;
}

}  // namespace core::lz
