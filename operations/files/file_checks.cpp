/*
 * Tests files by opening and closing them, so a later open can still fail.
 */
#include "operations/files/file_checks.h"

#include <cstdio>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr int file_read_error = 46;

std::wstring wide(const std::string& path) { return platform::to_wide(path, platform::CodePage::utf8); }

}  // namespace

int file_openable(const std::string& path) {
  std::FILE* file = platform::open_file(wide(path), "rb");
  if (file == nullptr) return file_read_error;
  std::fclose(file);
  return 0;
}

std::int64_t file_size(const std::string& path) {
  // "rb+" asks for write access without emptying the file, so a read-only file gives -1 here
  // though file_openable accepts it.
  std::FILE* file = platform::open_file(wide(path), "rb+");
  if (file == nullptr) return -1;
  const std::int64_t length = platform::file_length(file);
  std::fclose(file);
  return length;
}

// Returns nothing; a caller learns of a failure only when it next opens the file.
void clear_read_only(const std::string& path) { platform::clear_read_only(wide(path)); }

}  // namespace operations
