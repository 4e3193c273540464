#include "core/compress/lz_compress.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/compress/lz_bits.h"
#include "core/compress/lz_block_header.h"
#include "core/compress/lz_static_code.h"
#include "core/result_codes.h"

namespace core::lz {
namespace {

constexpr std::uint16_t NO_POSITION = 0xFFFF;
static_assert(WINDOW_SPACE < NO_POSITION, "window positions fit 16 bits");

int hash_at(const std::uint8_t* at) {
  const unsigned x0 = at[0], x1 = at[1], x2 = at[2];
  const unsigned s = x0 + x1;
  const unsigned k = x0 + (s & 255u) + (s > 255u ? 1u : 0u);
  const unsigned l = x2 + (s & 255u) + (k > 255u ? 1u : 0u);
  const unsigned mixed = (k + l + (l > 255u ? 1u : 0u)) & 255u;
  return static_cast<int>(((l & 31u) << 7) + (mixed >> 1));
}

// Equal bytes of `a` and `b` from the third on (the first two are known
// equal), at most `cap`.
int match_length(const std::uint8_t* a, const std::uint8_t* b, int cap) {
  int length = 2;
  while (length + 8 <= cap) {
    std::uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    // Little-endian loads: the lowest differing byte is the first.
    if (x != y) return length + __builtin_ctzll(x ^ y) / 8;
    length += 8;
  }
  while (length < cap && a[length] == b[length]) ++length;
  return length;
}

struct Match {
  int length = 0;
  int from = 0;
};

// Chains every position of the valid history and the block that has three
// bytes to hash.
void hash_positions(LzCompressor& c, int start, int end) {
  std::fill(std::begin(c.head), std::end(c.head), NO_POSITION);
  const std::uint8_t* window = c.stream.window;
  for (int p = start; p + 2 < end; ++p) {
    const int h = hash_at(window + p);
    c.link[p] = c.head[h];
    c.head[h] = static_cast<std::uint16_t>(p);
  }
}

// The longest earlier occurrence among the first 160 chain entries whose
// first two bytes match; the most recent one among equal lengths.
Match find_match(const LzCompressor& c, int p, int left) {
  Match best;
  const std::uint8_t* window = c.stream.window;
  const int cap = std::min(MAX_MATCH, left);
  int counted = 0;
  for (int q = c.link[p]; q != NO_POSITION && p - q < WINDOW; q = c.link[q]) {
    if (window[q] != window[p] || window[q + 1] != window[p + 1]) continue;
    const int length = match_length(window + q, window + p, cap);
    if (length > best.length) {
      best.length = length;
      best.from = q;
      if (length == cap) break;
    }
    if (++counted == CANDIDATES) break;
  }
  return best;
}

void put_match(BitWriter& bits, LzTree& tree, int length, int distance_value) {
  const int symbol = length < LONG_MATCH_BASE ? SHORT_MATCH_BASE + length : LONG_MATCH_SYMBOL;
  LzPath path;
  tree.put(bits, symbol, path);
  tree.update(path);
  if (symbol == LONG_MATCH_SYMBOL) put_static(bits, length - LONG_MATCH_BASE);
  put_static(bits, distance_value >> DISTANCE_LOW_BITS);
  bits.put(static_cast<std::uint32_t>(distance_value), DISTANCE_LOW_BITS);
}

// Codes the block in the window after the history; false when the payload
// would not be shorter than the block.
bool code_block(LzCompressor& c, int valid, int n, int* payload) {
  const int begin = c.stream.end;
  const int end = begin + n;
  hash_positions(c, begin - valid, end);
  LzTree& tree = c.block_tree;
  const std::uint8_t* window = c.stream.window;
  BitWriter bits(c.out + HEADER_SIZE, static_cast<std::size_t>(n > 0 ? n - 1 : 0));
  for (int p = begin; p < end && !bits.full();) {
    const Match match = end - p >= MIN_MATCH ? find_match(c, p, end - p) : Match{};
    if (match.length >= MIN_MATCH) {
      put_match(bits, tree, match.length, p - match.from - 1);
      p += match.length;
    } else {
      LzPath path;
      tree.put(bits, window[p], path);
      tree.update(path);
      ++p;
    }
  }
  *payload = static_cast<int>(bits.finish());
  return n > 0 && !bits.full();
}

}  // namespace

cr_result lz_compress_block(LzCompressor& c, const std::uint8_t* input, int length, std::uint8_t* output,
                            int* size) {
  if (length < 0 || length > BLOCK_MAX) return CR_ERR_PARAM;
  LzStream& stream = c.stream;
  const int valid = stream.start_block(c.block_tree);
  if (length > 0) std::memcpy(stream.block(), input, static_cast<std::size_t>(length));
  int payload = 0;
  const bool compressed = code_block(c, valid, length, &payload);
  if (!compressed) {
    if (length > 0) std::memcpy(c.out + HEADER_SIZE, input, static_cast<std::size_t>(length));
    payload = length;
  }
  write_block_header(c.out, {length, !compressed});
  const int needed = HEADER_SIZE + payload;
  if (*size < needed) {
    *size = needed;
    return CR_ERR_BUFFER;
  }
  std::memcpy(output, c.out, static_cast<std::size_t>(needed));
  *size = needed;
  if (compressed) {
    stream.commit(valid, length, c.block_tree);
  } else {
    stream.continues = false;
  }
  return CR_OK;
}

}  // namespace core::lz
