// Signature blocks come from the end of any file or buffer a user hands
// over: reading them, and walking the chain of stacked blocks, must neither
// crash nor read outside the bytes. The buffer reader, the file reader and
// the file export must agree on every block, and every block read must
// encode back to the very bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/api/library_state.h"
#include "core/cr_api.h"
#include "core/signature/signature_block.h"
#include "core/signature/signature_block_io.h"
#include "core/signature/signed_file.h"

namespace {

class MemoryFile final : public core::SignedFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::int64_t length() override { return static_cast<std::int64_t>(size_); }
  std::size_t read_at(std::int64_t offset, void* buffer, std::size_t size) override {
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= size_) return 0;
    const std::size_t available = size_ - static_cast<std::size_t>(offset);
    const std::size_t count = size < available ? size : available;
    std::memcpy(buffer, data_ + offset, count);
    return count;
  }
  bool append(const void*, std::size_t) override { return false; }
  bool truncate(std::int64_t) override { return false; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

void require(bool condition) {
  if (!condition) std::abort();
}

struct Setup {
  cr_handle context = 0;
  std::string file;
  Setup() {
    require(core::library_startup());
    int flags = 0;
    require(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context) == 0);
    file = "/tmp/fuzz_signature_blocks." + std::to_string(getpid());
  }
  ~Setup() {
    cr_uninit(context);
    std::remove(file.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  // First byte: the offset of the first block read (0..255).
  const int start = data[0];
  const std::uint8_t* bytes = data + 1;
  const std::size_t length = size - 1;

  if (std::FILE* out = std::fopen(setup.file.c_str(), "wb")) {
    if (length > 0) std::fwrite(bytes, 1, length, out);
    std::fclose(out);
  }

  MemoryFile memory(bytes, length);
  std::int64_t offset = start;
  for (int k = 0; k < 200; ++k) {
    signature_block from_buffer, from_file;
    const cr_result buffer_result = core::read_block_from_buffer(bytes, static_cast<std::int64_t>(length), offset, true, &from_buffer);
    const cr_result file_result =
        core::read_block_from_file(memory, static_cast<std::int64_t>(length), offset, true, &from_file);
    require(buffer_result == file_result);

    std::uint8_t signature[64];
    char id[33];
    int signature_size = 64, id_size = 33, block_length = 0;
    const cr_result export_result =
        cr_file_get_sign_struct(setup.context, setup.file.c_str(), static_cast<int>(offset), signature,
                                &signature_size, id, &id_size, &block_length);
    require(export_result == buffer_result);
    if (buffer_result != 0) break;

    require(from_buffer.id_length == from_file.id_length &&
            std::memcmp(from_buffer.signature, from_file.signature, 64) == 0 &&
            std::memcmp(from_buffer.id, from_file.id, sizeof from_buffer.id) == 0);
    require(block_length == from_buffer.size() && id_size == from_buffer.id_length);
    require(std::memcmp(signature, from_buffer.signature, 64) == 0);
    std::uint8_t encoded[SIGN_BLOCK_MAX];
    core::signature_block_encode(from_buffer, encoded);
    const std::size_t block_start = length - static_cast<std::size_t>(offset) - from_buffer.size();
    require(std::memcmp(encoded, bytes + block_start, static_cast<std::size_t>(from_buffer.size())) == 0);
    offset += from_buffer.size();
  }
  return 0;
}
