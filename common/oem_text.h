// The console's letter conversions between Windows-1251 and code page 866:
// the 33 small and 33 capital Cyrillic letters (ё and Ё included) change,
// every other byte stays as it is.
#pragma once

#include <string>

namespace common {

// 1251 to 866.
std::string to_oem(const std::string& text);
// 866 to 1251.
std::string to_ansi(const std::string& text);

}  // namespace common
