// The compressor and decompressor against blocks frozen from
// scripts/lz_model.py, an independent model of the format and its streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/compress/lz_compress.h"
#include "core/compress/lz_static_code.h"
#include "core/compress/lz_uncompress.h"
#include "core/compress/tests/lz_test_input.h"
#include "core/result_codes.h"
#include "testing/test_vectors.h"

namespace {

using lz_testing::bytes;
using namespace core::lz;

std::string hex(const bytes& data) { return to_hex(data.data(), data.size()); }

// A stream that does not continue counts as 0, because start_block resets its tree before the next
// use. Otherwise the value is 286 plus one for each symbol coded since the tree last started.
int root_after(const LzStream& stream) { return stream.continues ? stream.tree.root_frequency() : 0; }

// Runs each section of the vectors as one stream in both directions. Besides the bytes it compares
// the root frequency, which shows a tree that has counted a different number of symbols even where
// the block itself agrees.
TEST(LzGolden, StreamsGiveTheModelsBlocksAndDecodeBack) {
  auto compressor = std::make_unique<LzCompressor>();
  auto decompressor = std::make_unique<LzDecompressor>();
  std::string section;
  for (const test_vector& record : read_test_vectors("lz_blocks.txt")) {
    SCOPED_TRACE("lz_blocks.txt line " + std::to_string(record.line) + " [" + record.section + "]");
    if (record.section != section) {
      // Each stream on objects that have not been used before.
      compressor = std::make_unique<LzCompressor>();
      decompressor = std::make_unique<LzDecompressor>();
      section = record.section;
    }
    // Both sides reset together, or their trees and histories would part.
    if (record.has("Reset")) {
      compressor->reset();
      decompressor->reset();
    }
    const bytes input = lz_testing::record_input(record);
    bytes block(BLOCK_OUT_MAX);
    int size = static_cast<int>(block.size());
    ASSERT_EQ(lz_compress_block(*compressor, input.data(), static_cast<int>(input.size()), block.data(), &size),
              CR_OK);
    block.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(hex(block), record.get("Block"));
    EXPECT_EQ(root_after(compressor->stream), std::stoi(record.get("Root")));

    // The decompressor gets the frozen block, not the one just made, so a mistake shared by both
    // sides cannot cancel itself out.
    const bytes golden = record.bytes("Block");
    bytes back(BLOCK_MAX);
    size = static_cast<int>(back.size());
    ASSERT_EQ(lz_uncompress_block(*decompressor, golden.data(), static_cast<int>(golden.size()), back.data(), &size),
              CR_OK);
    back.resize(static_cast<std::size_t>(size));
    EXPECT_TRUE(back == input);
    EXPECT_EQ(root_after(decompressor->stream), std::stoi(record.get("Root")));
  }
}

TEST(LzGolden, SingleBlocksAreRefusedOrDecodedAsTheModelSays) {
  for (const test_vector& record : read_test_vectors("lz_refusals.txt")) {
    SCOPED_TRACE("lz_refusals.txt line " + std::to_string(record.line));
    // A new one for every record, since a refused block would make all later ones fail too.
    auto decompressor = std::make_unique<LzDecompressor>();
    const bytes block = record.bytes("Block");
    // The filler makes a stray write visible in the comparison below.
    bytes out(BLOCK_MAX, 0xEE);
    int size = BLOCK_MAX;
    const cr_result result =
        lz_uncompress_block(*decompressor, block.data(), static_cast<int>(block.size()), out.data(), &size);
    ASSERT_EQ(result, std::stoi(record.get("Result")));
    if (result == CR_OK) {
      out.resize(static_cast<std::size_t>(size));
      EXPECT_EQ(hex(out), record.get("Output"));
    } else {
      // Nothing is written out for a refused block.
      EXPECT_EQ(out, bytes(BLOCK_MAX, 0xEE));
    }
  }
}

// Goes from the code's highest bit down and keeps leading zeros: value 0 gives 000 and value 1
// gives 0010.
std::string bit_text(StaticCode code) {
  std::string text;
  for (int i = code.length - 1; i >= 0; --i) text += ((code.bits >> i) & 1) != 0 ? '1' : '0';
  return text;
}

// Checks each listed value twice: its code against the model's text, then a round trip through
// put_static and read_static, so that writer and reader cannot be wrong in the same way unnoticed.
TEST(LzGolden, FixedCodeOfEveryValueWritesAndReadsBack) {
  for (const test_vector& record : read_test_vectors("lz_static_code.txt")) {
    const int value = std::stoi(record.get("Value"));
    SCOPED_TRACE("value " + std::to_string(value));
    const StaticCode code = lz_static_code(value);
    EXPECT_EQ(bit_text(code), record.get("Code"));

    // The longest code has 11 bits (five of prefix, six extra), so four bytes are enough.
    std::uint8_t payload[4] = {};
    BitWriter writer(payload, sizeof payload);
    put_static(writer, value);
    writer.finish();
    BitReader reader(payload, sizeof payload);
    EXPECT_EQ(read_static(reader), value);
  }
}

}  // namespace
