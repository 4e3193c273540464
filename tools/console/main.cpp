// quillmark: signs, checks, counts and removes signatures, encrypts and
// decrypts files and registers public keys in bases, from the command line.
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/console/exit_codes.h"
#include "tools/console/tool.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <clocale>
#include <cstdlib>
#include <cwchar>
#endif

namespace {

// The arguments as UTF-8: from the wide command line on Windows, from the
// locale's encoding elsewhere.
std::vector<std::string> arguments_of(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i)
    arguments.push_back(platform::from_wide(wide[i], platform::CodePage::utf8));
  LocalFree(wide);
#else
  std::setlocale(LC_CTYPE, "");
  for (int i = 1; i < argc; ++i) {
    std::mbstate_t state{};
    const char* source = argv[i];
    const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1)) {
      arguments.emplace_back(argv[i]);  // not in the locale's encoding: as it is
      continue;
    }
    std::wstring wide(length, L'\0');
    source = argv[i];
    state = std::mbstate_t{};
    std::mbsrtowcs(&wide[0], &source, length, &state);
    arguments.push_back(platform::from_wide(wide, platform::CodePage::utf8));
  }
#endif
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  const console::ModeHandlers handlers = console::built_handlers();
  const int code = console::run(arguments_of(argc, argv), console::system_console(), handlers);
  return console::process_exit_status(code);
}
