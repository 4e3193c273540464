/*
 * Reads a fixed-size master-key record from a file into a buffer that wipes itself.
 */
#include "operations/keys/master_key_record.h"

#include <cstdio>

#include "operations/files/core_text.h"
#include "platform/file.h"

namespace operations {
namespace {

constexpr int result_key_file_unreadable = 13;
constexpr int result_key_short = 18;

}  // namespace

int read_mk_record(const std::string& path, SecretText& record) {
  std::FILE* file = platform::open_file(wide_path(path), "rb");
  if (file == nullptr) return result_key_file_unreadable;
  // 108 bytes fit in the 256 that SecretText reserves, so the text does not move; it stays 108
  // long even when the read is short.
  record.text().resize(mk_record_size);
  const std::size_t got = std::fread(&record.text()[0], 1, mk_record_size, file);
  std::fclose(file);
  return got == static_cast<std::size_t>(mk_record_size) ? 0 : result_key_short;
}

}  // namespace operations
