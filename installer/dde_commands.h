// The Start-menu group's Program Manager commands, read from DdeCmd.txt:
// one command per line, each ending in "]".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace installer {

// The most of DdeCmd.txt that is read.
constexpr std::size_t dde_file_limit = 104086;

// The commands of the text (up to its first zero byte), each filled with
// the folder as its one "%s". A command runs from just after the last
// control character (blank excepted) before its "]", or from the start,
// through the "]"; the character after the "]" ends it, and the walk goes
// on after that character. Nothing when a command is not a usable
// template (template_fill.h).
std::optional<std::vector<std::string>> dde_commands(std::string text, const std::string& folder);

}  // namespace installer
