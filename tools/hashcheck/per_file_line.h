// Per-file mode reads the raw command line again, after the program's own
// name: blanks separate tokens, a token that starts with a double quote
// runs to the next one, "/calc", "/check" and "/info" (first 4, 5 and 4
// letters, any case) set the modes, every other token is a file name.
#pragma once

#include <string>
#include <vector>

namespace hashcheck {

constexpr std::size_t per_file_max_names = 100;
constexpr std::size_t per_file_max_name_chars = 519;

struct PerFileLine {
  bool valid = false;  // false: show the usage
  bool calculate = false;
  bool check = false;
  bool info = false;  // implies check
  std::vector<std::wstring> names;
};

// The command line without the program's name (quoted or not).
std::wstring after_program_name(const std::wstring& command_line);

PerFileLine parse_per_file_line(const std::wstring& arguments);

// A command line rebuilt from an argument list (where no raw line exists):
// arguments with blanks, and empty ones, in double quotes.
std::wstring rebuilt_command_line(const std::vector<std::wstring>& arguments);

}  // namespace hashcheck
