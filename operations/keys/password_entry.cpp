/*
 * Recognizes diskette paths and takes a typed password from a dialog's edit into a SecretText.
 */
#include "operations/keys/password_entry.h"

#include "platform/codepage.h"

namespace operations {

bool on_diskette(const std::string& path) {
  return path.find("a:") != std::string::npos || path.find("A:") != std::string::npos;
}

void take_password(common::DialogView& view, int edit, int max, SecretText& password) {
  std::wstring typed = view.text(edit);
  if (typed.size() > static_cast<std::size_t>(max)) typed.resize(static_cast<std::size_t>(max));
  password.clear();
  std::string narrow = platform::from_wide(typed, platform::CodePage::cp1251);
  // Copied, not moved, so that the SecretText keeps the buffer it reserved and the narrow copy can
  // be wiped on its own.
  password.text() = narrow;
  wipe_bytes(&narrow[0], narrow.size());
  wipe_bytes(&typed[0], typed.size() * sizeof(wchar_t));
  view.set_text(edit, std::wstring());
}

}  // namespace operations
