// Texts filled printf-style, whole, however long.
#pragma once

#include <cstdarg>
#include <string>

namespace common {

std::string formatted(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string formatted_v(const char* format, std::va_list arguments);

}  // namespace common
