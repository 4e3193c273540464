// Compressed files are outside data: the fuzzer's bytes are read as one,
// from an open file in memory. Whatever they hold, the reader must stay in
// its buffers and give one of the file codes, and never more than 8704
// bytes for any block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/compress/lz_file.h"
#include "core/compress/lz_format.h"
#include "core/result_codes.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

class CheckedSink final : public core::lz::LzSink {
 public:
  bool write(const std::uint8_t*, std::size_t size) override {
    require(size <= static_cast<std::size_t>(core::lz::BLOCK_MAX));
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // fmemopen takes no empty buffer
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  require(file != nullptr);
  CheckedSink sink;
  const cr_result result = core::lz::lz_uncompress_to(file, static_cast<std::int64_t>(size), sink, core::Progress{});
  std::fclose(file);
  require(result == CR_OK || result == CR_ERR_COMPRESS || result == CR_ERR_READ_FILE);
  return 0;
}
