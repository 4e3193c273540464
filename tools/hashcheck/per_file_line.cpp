/*
 * Splits the raw command line of per-file mode into switches and names. after_program_name cuts
 * off the program, then parse_per_file_line walks the rest once, left to right, and returns with
 * `valid` still false at the first token it cannot accept. rebuilt_command_line makes a line for
 * the same parser from an argument list.
 */
#include "tools/hashcheck/per_file_line.h"

#include "tools/hashcheck/options.h"

namespace hashcheck {
namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool starts_folded(const std::wstring& token, const wchar_t* word, std::size_t letters) {
  // The size must cover the slash and all the letters, so "/chec" fails for 5; anything after them
  // is not compared.
  return token.size() >= letters + 1 && folded(token.substr(1, letters)) == folded(std::wstring(word).substr(0, letters));
}

}  // namespace

std::wstring after_program_name(const std::wstring& command_line) {
  std::size_t at = 0;
  while (at < command_line.size() && is_blank(command_line[at])) ++at;
  if (at < command_line.size() && command_line[at] == L'"') {
    const std::size_t close = command_line.find(L'"', at + 1);
    // An unclosed quote takes the whole line as the program's name.
    at = close == std::wstring::npos ? command_line.size() : close + 1;
  }
  while (at < command_line.size() && !is_blank(command_line[at])) ++at;
  return command_line.substr(at);
}

PerFileLine parse_per_file_line(const std::wstring& arguments) {
  PerFileLine line;
  std::size_t at = 0;
  while (true) {
    while (at < arguments.size() && is_blank(arguments[at])) ++at;
    if (at >= arguments.size()) break;
    std::wstring token;
    if (arguments[at] == L'"') {
      const std::size_t close = arguments.find(L'"', at + 1);
      if (close == std::wstring::npos) return line;
      token = arguments.substr(at + 1, close - at - 1);
      at = close + 1;
    } else {
      const std::size_t start = at;
      while (at < arguments.size() && !is_blank(arguments[at])) ++at;
      token = arguments.substr(start, at - start);
      // Only unquoted tokens get here, so "/calc" in double quotes is a file name.
      if (token[0] == L'/') {
        if (starts_folded(token, L"check", 5)) {
          line.check = true;
        } else if (starts_folded(token, L"info", 4)) {
          // Setting `check` too makes "/calc /info" fail the final test just as "/calc /check"
          // does.
          line.info = line.check = true;
        } else if (starts_folded(token, L"calc", 4)) {
          line.calculate = true;
        } else {
          return line;
        }
        continue;
      }
    }
    // Tested before the push: the 100th name is taken, the 101st makes the line invalid.
    if (token.size() > per_file_max_name_chars || line.names.size() == per_file_max_names) return line;
    line.names.push_back(token);
  }
  // Exactly one of the two modes must be set. A line without names stays valid here; run_per_file
  // reports that case.
  line.valid = line.calculate != line.check;
  return line;
}

std::wstring rebuilt_command_line(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (const std::wstring& argument : arguments) {
    if (!line.empty()) line += L' ';
    const bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
    line += quote ? L"\"" + argument + L"\"" : argument;
  }
  return line;
}

}  // namespace hashcheck
