// Compressed blocks are outside data: a stream of blocks cut from the
// fuzzer's bytes (a two-byte length, then that many bytes) goes into one
// decompressor. No block may make it read or write outside its buffers,
// produce more than the header's n, or be taken once the stream was refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/compress/lz_format.h"
#include "core/compress/lz_uncompress.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto decompressor = std::make_unique<core::lz::LzDecompressor>();
  decompressor->reset();
  std::uint8_t out[core::lz::BLOCK_MAX];
  bool refused = false;
  while (size >= 2) {
    std::size_t length = static_cast<std::size_t>(data[0] | data[1] << 8) % (core::lz::BLOCK_INPUT_MAX + 1);
    data += 2;
    size -= 2;
    if (length > size) length = size;
    // Now and then a buffer that is too small.
    int capacity = length > 0 && data[0] == 0x5A ? core::lz::BLOCK_MAX / 2 : core::lz::BLOCK_MAX;
    const int given = capacity;
    const cr_result result =
        core::lz::lz_uncompress_block(*decompressor, data, static_cast<int>(length), out, &capacity);
    if (refused) require(result == 48);
    if (result == 0) require(capacity >= 0 && capacity <= given);
    if (result == 49) require(capacity > given && capacity <= core::lz::BLOCK_MAX);
    if (result == 48) refused = true;
    data += length;
    size -= length;
  }
  return 0;
}
