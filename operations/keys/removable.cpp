/*
 * Checks that a key file opens and lies on a removable drive, and tells the user which of the two
 * failed.
 */
#include "operations/keys/removable.h"

#include "operations/files/file_checks.h"
#include "platform/drives.h"

namespace operations {

bool on_removable_drive(Prompter& prompter, const RemovableTexts& texts, const std::string& path) {
  if (file_openable(path) != 0) {
    prompter.tell(fill_text(texts.not_found, {path, path}));
    return false;
  }
  // "A:\k" is about the shortest path that passes; a network path fails here, before its first
  // byte is taken for a drive letter.
  const bool drive_path = path.size() > 3 && path[1] == ':' && path[2] == '\\';
  if (!drive_path || platform::drive_type(static_cast<wchar_t>(static_cast<unsigned char>(path[0]))) !=
                         platform::DriveType::removable) {
    prompter.tell(fill_text(texts.not_removable, {path}));
    return false;
  }
  return true;
}

}  // namespace operations
