// The installer's command line: "/d=<folder>", "/d", "/silent" and
// "/reboot", each named by a prefix of the text after its "/", compared
// case-insensitively; text that is not an option is not examined.
#pragma once

#include <optional>
#include <string>

namespace installer {

struct SetupOptions {
  bool valid = true;              // false: an unknown option (the usage box)
  bool silent = false;            // "/silent"
  bool folder_option = false;     // "/d" or "/d="
  std::optional<std::wstring> folder;  // the last "/d=" folder
};

// The line without the program's own name. "d=" takes a quoted folder up
// to its closing quotation mark (or the end), or an unquoted one up to the
// next blank.
SetupOptions parse_setup_options(const std::wstring& line);

}  // namespace installer
