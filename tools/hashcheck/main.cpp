// Valtrum: computes GOST R 34.11-94 hashes of files into ".hsh" files and
// hash lists, and checks files against them.
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/hashcheck/checker.h"
#include "tools/hashcheck/per_file_line.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <clocale>
#include <cwchar>
#endif

namespace {

#ifndef _WIN32
// An argument in the locale's encoding; as UTF-8 when it is not.
std::wstring wide_argument(const char* argument) {
  std::mbstate_t state{};
  const char* source = argument;
  const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
  if (length == static_cast<std::size_t>(-1)) return platform::to_wide(argument, platform::CodePage::utf8);
  std::wstring wide(length, L'\0');
  source = argument;
  state = std::mbstate_t{};
  std::mbsrtowcs(&wide[0], &source, length, &state);
  return wide;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  std::wstring raw;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.emplace_back(wide[i]);
  LocalFree(wide);
  raw = hashcheck::after_program_name(GetCommandLineW());
#else
  std::setlocale(LC_CTYPE, "");
  for (int i = 1; i < argc; ++i) arguments.push_back(wide_argument(argv[i]));
  raw = hashcheck::rebuilt_command_line(arguments);
#endif
  hashcheck::HashEngine engine;
  return hashcheck::run(arguments, raw, hashcheck::system_console_out(), engine);
}
