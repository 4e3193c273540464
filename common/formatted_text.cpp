/*
 * Formats printf-style text in two passes, one to measure and one to write, so no fixed buffer can
 * cut it.
 */
#include "common/formatted_text.h"

#include <cstdio>
#include <vector>

namespace common {

std::string formatted_v(const char* format, std::va_list arguments) {
  // Measuring uses up an argument list, so it works on a copy and leaves the original for the
  // second pass.
  std::va_list copy;
  va_copy(copy, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // Covers both an empty result and a formatting error, which is negative.
  if (needed <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  return std::string(buffer.data(), static_cast<std::size_t>(needed));
}

std::string formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = formatted_v(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace common
