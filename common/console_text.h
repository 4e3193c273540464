// Texts as a console gets them: code page 866 on Windows, the locale's
// encoding elsewhere (UTF-8 inside every program).
#pragma once

#include <string>

namespace common {

// Characters the encoding lacks become '?'.
std::string console_bytes(const std::string& utf8);

}  // namespace common
