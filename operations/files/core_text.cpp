#include "operations/files/core_text.h"

#include "platform/codepage.h"

namespace operations {

std::string core_path(const std::string& utf8) { return platform::wide_to_ansi(wide_path(utf8)); }

std::wstring wide_path(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

std::string id_from_core(const char* oem) {
  return platform::from_wide(platform::to_wide(oem, platform::CodePage::cp866), platform::CodePage::utf8);
}

}  // namespace operations
