// The parts of the paths and slot texts the programs' settings hold.
#pragma once

#include <cstddef>
#include <string>

namespace operations {

// Where a text ends its folder: the last backslash ('/' counts too on
// Linux); npos when none.
std::size_t last_separator(const std::string& path);

// The folder of a path through its last separator; the whole text when it
// has none.
std::string folder_of(const std::string& path);

// The name a path ends in: the part after its last separator.
std::string name_of(const std::string& path);

// The number k of a slot text "N k", read with a decimal scan from its
// third character on; 1 when no number can be read there.
int slot_number(const std::string& text);

}  // namespace operations
