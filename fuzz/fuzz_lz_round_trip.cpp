// Whatever bytes are compressed, in whatever block sizes, the blocks
// decompress to the same bytes on a decompressor of their own. The fuzzer's
// bytes: a two-byte block size (modulo 8705; a top bit resets both streams
// first), then the block's bytes, again and again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/compress/lz_compress.h"
#include "core/compress/lz_format.h"
#include "core/compress/lz_uncompress.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto compressor = std::make_unique<core::lz::LzCompressor>();
  static auto decompressor = std::make_unique<core::lz::LzDecompressor>();
  compressor->reset();
  decompressor->reset();
  std::uint8_t block[core::lz::BLOCK_OUT_MAX];
  std::uint8_t back[core::lz::BLOCK_MAX];
  while (size >= 2) {
    const unsigned word = static_cast<unsigned>(data[0] | data[1] << 8);
    if ((word & 0x8000) != 0) {
      compressor->reset();
      decompressor->reset();
    }
    std::size_t n = (word & 0x7FFF) % (core::lz::BLOCK_MAX + 1);
    data += 2;
    size -= 2;
    if (n > size) n = size;
    int block_size = sizeof block;
    require(core::lz::lz_compress_block(*compressor, data, static_cast<int>(n), block, &block_size) == 0);
    require(block_size <= static_cast<int>(n) + 2);
    int back_size = sizeof back;
    require(core::lz::lz_uncompress_block(*decompressor, block, block_size, back, &back_size) == 0);
    require(back_size == static_cast<int>(n) && std::memcmp(back, data, n) == 0);
    data += n;
    size -= n;
  }
  return 0;
}
