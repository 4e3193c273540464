// DdeCmd.txt: any bytes, walked into Program Manager commands filled with
// a folder; each command ends in "]" and holds no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/dde_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto commands = installer::dde_commands(text, "C:\\Quillmark");
  if (!commands) return 0;
  for (const std::string& command : *commands) {
    if (command.empty() || command.back() != ']') std::abort();
    for (char c : command) {
      if (static_cast<unsigned char>(c) < 32 && c != ' ') std::abort();
    }
  }
  return 0;
}
