// The checker's command lines: the raw line of per-file mode (UTF-8 in,
// tokens out) and the list-mode options (zero-separated arguments).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tools/hashcheck/options.h"
#include "tools/hashcheck/per_file_line.h"

// Decodes the input once and gives the wide line to both parsers. The per-file parser gets it
// without the program name, and its names and mode flags are checked, then parsed again from a
// rebuilt line. The list-mode parser gets the same line cut at its zeros. A broken rule in either
// aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring line = platform::to_wide(bytes, platform::CodePage::utf8);
  const hashcheck::PerFileLine parsed = hashcheck::parse_per_file_line(hashcheck::after_program_name(line));
  if (parsed.names.size() > hashcheck::per_file_max_names) std::abort();
  for (const std::wstring& name : parsed.names)
    if (name.size() > hashcheck::per_file_max_name_chars) std::abort();
  // Equal flags mean both modes or neither; a valid line has exactly one.
  if (parsed.valid && parsed.calculate == parsed.check) std::abort();
  if (parsed.info && !parsed.check) std::abort();

  // Names without quotes, blanks or a leading '/' come back from the line
  // rebuilt around them.
  if (parsed.valid) {
    bool plain = true;
    for (const std::wstring& name : parsed.names)
      plain = plain && !name.empty() && name[0] != L'/' && name.find(L'"') == std::wstring::npos;
    if (plain) {
      // Only names are compared afterwards, so /calc serves even when the input asked for a check.
      std::vector<std::wstring> arguments = {L"/calc"};
      arguments.insert(arguments.end(), parsed.names.begin(), parsed.names.end());
      if (hashcheck::parse_per_file_line(hashcheck::rebuilt_command_line(arguments)).names != parsed.names)
        std::abort();
    }
  }

  // Starting with one piece means an empty input still passes one empty argument.
  std::vector<std::wstring> arguments(1);
  for (wchar_t c : line) {
    if (c == 0)
      arguments.emplace_back();
    else
      arguments.back().push_back(c);
  }
  const hashcheck::ParsedOptions options = hashcheck::parse_options(arguments);
  if (options.result == hashcheck::OptionsResult::run) {
    if (options.options.set < 0 || options.options.set > 2) std::abort();
    // Recursion excludes every list mode, and stream_check requires the stream option.
    if (options.options.recurse && options.options.list != hashcheck::ListMode::none) std::abort();
    if (options.options.list == hashcheck::ListMode::stream_check && !options.options.stream) std::abort();
  }
  return 0;
}
