#include "tools/console/counting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cr_api.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/native_file.h"
#include "tools/console/core_text.h"
#include "tools/console/file_checks.h"
#include "tools/console/signing.h"
#include "tools/console/tool.h"

namespace console {
namespace {

constexpr int result_no_signature = 11;
constexpr int id_field = 33;
constexpr int signature_room = 1024;

// The blocks read from the end, at most `limit`: their number and the
// bytes they take; false after a read error.
bool count_blocks(Tool& tool, const std::string& path, int limit, int& count, std::int64_t& offset) {
  count = 0;
  offset = 0;
  const std::wstring wide = wide_path(path);
  for (int i = 1; i <= limit; ++i) {
    unsigned char signature[signature_room];
    int signature_length = signature_room;
    char id[id_field];
    int id_size = id_field;
    int block_length = 0;
    const int result = cr_file_get_sign_structW(tool.context, wide.c_str(), static_cast<int>(offset), signature,
                                                &signature_length, id, &id_size, &block_length);
    if (result == result_no_signature && i > 1) break;
    if (result != 0) return false;
    offset += block_length;
    count = i;
  }
  return true;
}

}  // namespace

int truncate_file_tail(const std::string& path, std::int64_t n) {
  std::FILE* file = platform::open_file(wide_path(path), "rb+");
  if (file == nullptr) return -1;
  const std::int64_t size = platform::file_length(file);
  const bool cut = size >= n && platform::file_truncate(file, size - n);
  const int saved = errno;
  std::fclose(file);
  errno = saved;
  return cut ? 0 : -1;
}

int count_or_delete_signatures(Tool& tool) {
  if (tool.count_delete_result >= 0) return tool.count_delete_result;
  const bool deleting = tool.line.remove;
  const bool counting = tool.line.count;
  const int limit = tool.line.deletion_limit;
  if (deleting) tool.print("### удаляются подписи:\n");
  int overall = limit;
  tool.walk_mask(tool.line.file, [&](const std::string& file) {
    tool.print("%s\n", file.c_str());
    std::string path = file;
    if (tool.settings.extsgn != 0) make_detached_name(tool.settings, path, file, false, true);
    int count = 0;
    std::int64_t offset = 0;
    const bool read = count_blocks(tool, path, limit, count, offset);
    if (read && deleting) {
      const std::int64_t size = file_size(path);
      errno = 0;
      if (truncate_file_tail(path, offset) != 0) {
        const char* reason = errno != 0 ? std::strerror(errno) : "Unknown error";
        tool.io().write_error(std::string("подписи не удалены - ") + ": " + reason + "\n");
        count = 0;
      } else if (tool.settings.extsgn != 0 && offset == size) {
        platform::delete_file(wide_path(path));
      }
    }
    tool.print(counting ? "Количество подписей под файлом: %d\n" : "удалены %d подписей\n", count);
    if (count < overall) overall = count;
    tool.print("\n");
  });
  tool.count_delete_result = overall;
  return overall;
}

}  // namespace console
