// Streams of blocks: what a caller's retry, a refused block, an earlier
// stream's history and block order do to them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/compress/lz_compress.h"
#include "core/compress/lz_uncompress.h"
#include "core/compress/tests/lz_test_input.h"
#include "core/result_codes.h"

namespace {

using lz_testing::bytes;
using namespace core::lz;

// Fails the test on any result but CR_OK, yet still returns, as a fatal assertion cannot be used
// in a function that returns a value.
bytes compress(LzCompressor& c, const bytes& input) {
  bytes block(BLOCK_OUT_MAX);
  int size = BLOCK_OUT_MAX;
  EXPECT_EQ(lz_compress_block(c, input.data(), static_cast<int>(input.size()), block.data(), &size), CR_OK);
  block.resize(static_cast<std::size_t>(size));
  return block;
}

// The decompressed bytes (none on a failure); `result` gets the code.
bytes uncompress(LzDecompressor& d, const bytes& block, cr_result* result) {
  bytes out(BLOCK_MAX);
  int size = BLOCK_MAX;
  *result = lz_uncompress_block(d, block.data(), static_cast<int>(block.size()), out.data(), &size);
  // An empty result can also be a good empty block, so callers look at the code as well.
  out.resize(*result == CR_OK ? static_cast<std::size_t>(size) : 0);
  return out;
}

// The range must lie within the data; nothing checks it here.
bytes slice(const bytes& data, std::size_t from, std::size_t count) {
  return bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
               data.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Two compressors get the same three blocks, but one is first refused each time. A tree or history
// changed by a refused try would show as a different block, at the latest in the following rounds.
TEST(LzStream, TooSmallBufferLeavesTheCompressingStreamAsItWas) {
  const bytes text = lz_testing::sample_text(3 * BLOCK_MAX, 21);
  auto plain = std::make_unique<LzCompressor>();
  auto retried = std::make_unique<LzCompressor>();
  for (int i = 0; i < 3; ++i) {
    const bytes input = slice(text, static_cast<std::size_t>(i) * BLOCK_MAX, BLOCK_MAX);
    const bytes expected = compress(*plain, input);
    bytes block(BLOCK_OUT_MAX);
    // One byte too few, the closest case to fitting.
    int size = static_cast<int>(expected.size()) - 1;
    ASSERT_EQ(lz_compress_block(*retried, input.data(), BLOCK_MAX, block.data(), &size), CR_ERR_BUFFER);
    // The refused call reports the size that would have been enough.
    EXPECT_EQ(size, static_cast<int>(expected.size()));
    EXPECT_EQ(compress(*retried, input), expected) << "block " << i;
  }
}

// Each block is first offered a buffer one byte short and then decoded for real. The second round
// matters most: it needs the tree and history of the first to be intact.
TEST(LzStream, TooSmallBufferLeavesTheDecompressingStreamAsItWas) {
  const bytes text = lz_testing::sample_text(2 * BLOCK_MAX, 22);
  auto c = std::make_unique<LzCompressor>();
  auto d = std::make_unique<LzDecompressor>();
  for (int i = 0; i < 2; ++i) {
    const bytes input = slice(text, static_cast<std::size_t>(i) * BLOCK_MAX, BLOCK_MAX);
    const bytes block = compress(*c, input);
    bytes out(BLOCK_MAX);
    int size = BLOCK_MAX - 1;
    ASSERT_EQ(lz_uncompress_block(*d, block.data(), static_cast<int>(block.size()), out.data(), &size),
              CR_ERR_BUFFER);
    EXPECT_EQ(size, BLOCK_MAX);
    cr_result result;
    EXPECT_EQ(uncompress(*d, block, &result), input);
    EXPECT_EQ(result, CR_OK);
  }
}

// Lengths just past either limit and a negative one must be refused as arguments, while the limit
// itself is still accepted.
TEST(LzStream, OversizeInputIsABadArgument) {
  auto c = std::make_unique<LzCompressor>();
  auto d = std::make_unique<LzDecompressor>();
  bytes buffer(BLOCK_INPUT_MAX + 1, 0x20);
  bytes out(BLOCK_MAX + 100);
  int size = static_cast<int>(out.size());
  EXPECT_EQ(lz_compress_block(*c, buffer.data(), BLOCK_MAX + 1, out.data(), &size), CR_ERR_PARAM);
  EXPECT_EQ(lz_uncompress_block(*d, buffer.data(), BLOCK_INPUT_MAX + 1, out.data(), &size), CR_ERR_PARAM);
  EXPECT_EQ(lz_compress_block(*c, buffer.data(), -1, out.data(), &size), CR_ERR_PARAM);
  // The largest decompressor input is taken: a stored block with 8 bytes
  // of slack after it.
  const bytes stored = compress(*c, lz_testing::lcg_bytes(9, BLOCK_MAX, 0, 256));
  // The stored block takes 8706 bytes with its header, and 8 more make 8714. The decompressor
  // copies only the n bytes that the header names and ignores the rest.
  bytes padded = stored;
  padded.resize(BLOCK_INPUT_MAX, 0);
  cr_result result;
  EXPECT_EQ(uncompress(*d, padded, &result), slice(stored, 2, BLOCK_MAX));
  EXPECT_EQ(result, CR_OK);
}

// The bad header alone sets the broken flag, so even a good block is refused until reset() clears
// it. The good block can then be decoded because it was the first of its compressor's stream.
TEST(LzStream, RefusedBlockBreaksTheStreamUntilReset) {
  const bytes text = lz_testing::sample_text(BLOCK_MAX, 23);
  auto c = std::make_unique<LzCompressor>();
  const bytes good = compress(*c, text);
  auto d = std::make_unique<LzDecompressor>();
  cr_result result;
  uncompress(*d, bytes{0x01, 0x22}, &result);  // n of 8705
  EXPECT_EQ(result, CR_ERR_COMPRESS);
  uncompress(*d, good, &result);
  EXPECT_EQ(result, CR_ERR_COMPRESS);
  d->reset();
  EXPECT_EQ(uncompress(*d, good, &result), text);
  EXPECT_EQ(result, CR_OK);
}

// An earlier stream left text in the history before the spaces; the new
// stream's blocks must not refer to it, or a decompressor that never saw
// the earlier stream (another context, another machine) gives other bytes.
TEST(LzStream, HistoryOfAnEarlierStreamIsNeverReferred) {
  const bytes text = lz_testing::sample_text(BLOCK_MAX + 100, 24);
  auto c = std::make_unique<LzCompressor>();
  compress(*c, slice(text, 0, BLOCK_MAX));
  // Clears the flags and the valid count but leaves the window's bytes and `end`, so the old text
  // still stands before the new blocks.
  c->reset();
  const bytes first = compress(*c, slice(text, BLOCK_MAX, 100));
  // The same text as the earlier stream's block, so matches into the leftover bytes would be found
  // if the valid count did not rule them out.
  const bytes second = compress(*c, slice(text, 0, BLOCK_MAX));

  // Has only ever seen the new stream, so a reference to older bytes would be refused or give
  // other output.
  auto elsewhere = std::make_unique<LzDecompressor>();
  cr_result result;
  EXPECT_EQ(uncompress(*elsewhere, first, &result), slice(text, BLOCK_MAX, 100));
  EXPECT_EQ(uncompress(*elsewhere, second, &result), slice(text, 0, BLOCK_MAX));
  EXPECT_EQ(result, CR_OK);
}

// The second block was coded with the tree and history left by the first. A new decompressor
// starts it from the initial tree and 254 spaces instead.
TEST(LzStream, BlocksDecodeOnlyInOrder) {
  const bytes text = lz_testing::sample_text(2 * BLOCK_MAX, 25);
  auto c = std::make_unique<LzCompressor>();
  const bytes first = compress(*c, slice(text, 0, BLOCK_MAX));
  const bytes second = compress(*c, slice(text, BLOCK_MAX, BLOCK_MAX));
  auto d = std::make_unique<LzDecompressor>();
  cr_result result;
  const bytes out = uncompress(*d, second, &result);
  // The format has no block number to check, so either a refusal or wrong bytes will do.
  EXPECT_TRUE(result != CR_OK || out != slice(text, BLOCK_MAX, BLOCK_MAX));
}

// Text and random pieces in blocks of many sizes, stored ones among them,
// with resets on both sides now and then.
TEST(LzStream, RoundTripInBlocksOfManySizes) {
  bytes data = lz_testing::sample_text(200000, 26);
  const bytes noise = lz_testing::lcg_bytes(27, 30000, 0, 256);
  // Noise of 30000 bytes is longer than three full blocks, which gives the compressor pieces that
  // do not shrink.
  data.insert(data.begin() + 50000, noise.begin(), noise.end());
  auto c = std::make_unique<LzCompressor>();
  auto d = std::make_unique<LzDecompressor>();
  std::uint32_t seed = 28;
  std::size_t at = 0;
  int stored = 0;
  while (at < data.size()) {
    // Unsigned arithmetic wraps, so the sequence of sizes and resets is the same on every run.
    seed = seed * 1103515245u + 12345u;
    // Sizes run from 0 to 8704, both included. An empty block leaves `at` where it is, and the
    // loop goes on with the next seed.
    std::size_t n = (seed >> 8) % (BLOCK_MAX + 1);
    // About a third of the blocks are shorter than 40 bytes.
    if (seed % 3 == 0) n = seed % 40;
    if (n > data.size() - at) n = data.size() - at;
    if (seed % 17 == 0) {
      c->reset();
      d->reset();
    }
    const bytes input = slice(data, at, n);
    const bytes block = compress(*c, input);
    // Bit 15 of the little-endian header is the top bit of its second byte.
    stored += (block[1] & 0x80) != 0 ? 1 : 0;
    cr_result result;
    ASSERT_EQ(uncompress(*d, block, &result), input) << "at " << at << ", " << n << " bytes";
    at += n;
  }
  // Without a stored block the switch between stored and compressed blocks would have gone
  // untested.
  EXPECT_GT(stored, 0);
}

}  // namespace
