/*
 * Cuts paths at their last separator and reads slot numbers. Without a separator, folder and name
 * are both the whole text.
 */
#include "operations/files/path_parts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace operations {

std::size_t last_separator(const std::string& path) {
#ifdef _WIN32
  return path.find_last_of('\\');
#else
  return path.find_last_of("\\/");
#endif
}

std::string folder_of(const std::string& path) {
  const std::size_t separator = last_separator(path);
  return separator == std::string::npos ? path : path.substr(0, separator + 1);
}

std::string name_of(const std::string& path) {
  const std::size_t separator = last_separator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

int slot_number(const std::string& text) {
  if (text.size() < 3) return 1;
  const char* start = text.c_str() + 2;
  char* end = nullptr;
  // `strtoll` does not clear `errno` on success, so an old ERANGE would be taken for an overflow.
  errno = 0;
  const long long value = std::strtoll(start, &end, 10);
  if (end == start) return 1;
  // Numbers outside `int` are clamped: "N 99999999999" gives INT_MAX, while "N 12" gives 12.
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return value < 0 ? INT_MIN : INT_MAX;
  return static_cast<int>(value);
}

}  // namespace operations
