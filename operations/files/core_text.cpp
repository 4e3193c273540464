/*
 * Converts between the tool's UTF-8 and the core's code pages, with wide text as the middle step.
 */
#include "operations/files/core_text.h"

#include "platform/codepage.h"

namespace operations {

// Does not check for lost characters; core_path_exact does.
std::string core_path(const std::string& utf8) { return platform::wide_to_ansi(wide_path(utf8)); }

bool core_path_exact(const std::string& utf8, std::string& out) {
  const std::wstring wide = wide_path(utf8);
  out = platform::wide_to_ansi(wide);
  std::wstring back;
  // A letter replaced by "?" comes back as "?", so the round trip no longer equals the original.
  if (platform::ansi_to_wide(out.c_str(), back, out.size() + 1) && back == wide) return true;
  out.clear();
  return false;
}

std::wstring wide_path(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

std::string id_from_core(const char* oem) {
  return platform::from_wide(platform::to_wide(oem, platform::CodePage::cp866), platform::CodePage::utf8);
}

}  // namespace operations
