// The installer's command line: any text, read as UTF-8; a folder it takes
// is a piece of the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/command_line.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring line =
      platform::to_wide(std::string(reinterpret_cast<const char*>(data), size), platform::CodePage::utf8);
  const installer::SetupOptions options = installer::parse_setup_options(line);
  if (options.folder) {
    if (!options.folder_option || line.find(*options.folder) == std::wstring::npos) std::abort();
  }
  return 0;
}
