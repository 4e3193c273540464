/*
 * Walks the files of the mask, has the signature blocks at the end of each counted and, when
 * deleting, cuts the file at the offset that count gave back. The smallest count stays in the
 * tool, where a negative value means that no pass has run yet.
 */
#include "tools/console/counting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/binding/core_linked.h"
#include "operations/files/core_text.h"
#include "operations/files/file_checks.h"
#include "platform/file_system.h"
#include "tools/console/signing.h"
#include "tools/console/tool.h"

namespace console {
int count_or_delete_signatures(Tool& tool) {
  if (tool.count_delete_result >= 0) return tool.count_delete_result;
  const bool deleting = tool.line.remove;
  const bool counting = tool.line.count;
  const int limit = tool.line.deletion_limit;
  if (deleting) tool.print("### удаляются подписи:\n");
  // With a limit of 3 and counts of 3 and 1 the result is 1; a failed cut counts as 0.
  int overall = limit;
  tool.walk_mask(tool.line.file, [&](const std::string& file) {
    tool.print("%s\n", file.c_str());
    std::string path = file;
    if (tool.settings.extsgn != 0) make_detached_name(tool.settings, path, file, false, true);
    int count = 0;
    std::int64_t offset = 0;
    const bool read = operations::count_own_blocks(binding::linked_core(), tool.context, path, limit, count, offset);
    if (read && deleting) {
      // Cleared first, so that an older error is not reported as the reason of this cut.
      errno = 0;
      if (operations::cut_newest_blocks(path, offset, tool.settings.extsgn != 0) != 0) {
        const char* reason = errno != 0 ? std::strerror(errno) : "Unknown error";
        tool.io().write_error(std::string("подписи не удалены - ") + ": " + reason + "\n");
        count = 0;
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
