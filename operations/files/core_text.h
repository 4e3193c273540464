// Texts as the crypto core takes and gives them: paths in the ANSI code
// page (or wide), key identifiers in code page 866. Inside the tool every
// text is UTF-8.
#pragma once

#include <string>

namespace operations {

std::string core_path(const std::string& utf8);
std::wstring wide_path(const std::string& utf8);
std::string id_from_core(const char* oem);

}  // namespace operations
