// Texts as the crypto core takes and gives them: paths in the ANSI code
// page (or wide), key identifiers in code page 866. Inside the tool every
// text is UTF-8.
#pragma once

#include <string>

namespace operations {

std::string core_path(const std::string& utf8);
// The path in the ANSI code page only when that page holds every one of its
// characters: false (and `out` empty) for a name it would mangle.
bool core_path_exact(const std::string& utf8, std::string& out);
std::wstring wide_path(const std::string& utf8);
std::string id_from_core(const char* oem);

}  // namespace operations
