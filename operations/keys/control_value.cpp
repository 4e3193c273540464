#include "operations/keys/control_value.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/checksums.h"
#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr int control_hashed = 30;
constexpr std::size_t control_read_piece = 16384;

constexpr int result_no_memory = 1;
constexpr int result_cannot_open = 12;
constexpr int result_read_fault = 46;

// The digest of the whole file, read to the length it had when opened: 0,
// a read fault (a read that stops short of that length, or fails) or the
// hash call's code.
int digest_of(const binding::CoreTable& core, std::FILE* file, unsigned char* digest) {
  const std::int64_t size = platform::file_length(file);
  if (size < 0) return result_read_fault;
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[control_read_piece]);
  if (!piece) return result_no_memory;
  cr_handle hash = 0;
  int result = core.cr_hash_open(&hash);
  for (std::int64_t done = 0; result == 0 && done < size;) {
    const std::size_t want = size - done < static_cast<std::int64_t>(control_read_piece)
                                 ? static_cast<std::size_t>(size - done)
                                 : control_read_piece;
    const std::size_t got = platform::read_some(file, piece.get(), want);
    if (got == 0 || std::ferror(file)) {
      result = result_read_fault;
      break;
    }
    result = core.cr_hash_calc(hash, piece.get(), static_cast<int>(got));
    done += static_cast<std::int64_t>(got);
  }
  int length = control_value_size;
  if (result == 0) result = core.cr_hash_return(hash, digest, &length);
  if (result == 0 && length != control_value_size) result = result_read_fault;
  if (hash != 0) core.cr_hash_close(hash);
  return result;
}

}  // namespace

std::uint16_t crc16_control(const unsigned char* data, std::size_t length) { return ::crc16_compute(data, length); }

int computed_control_value(const binding::CoreTable& core, const std::string& path,
                           unsigned char value[control_value_size]) {
  std::FILE* file = platform::open_file(wide_path(path), "rb");
  if (file == nullptr) return result_cannot_open;
  unsigned char digest[control_value_size] = {};
  const int result = digest_of(core, file, digest);
  std::fclose(file);
  if (result != 0) return result;
  const std::uint16_t crc = crc16_control(digest, control_hashed);
  digest[30] = static_cast<unsigned char>(crc & 0xFF);
  digest[31] = static_cast<unsigned char>(crc >> 8);
  std::memcpy(value, digest, control_value_size);
  return 0;
}

}  // namespace operations
