// The property-sheet extension's entry lines: any bytes as a line, through
// normalize_path and the split of two paths. Neither may read outside the
// line; a path is a piece of the line, and the split either fails with its
// format code or gives two paths from the two sides of one blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/propsheet/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::string path = propsheet::normalize_path(line);
  if (path.size() > line.size() || line.find(path) == std::string::npos) std::abort();
  std::string document, result;
  const int format = propsheet::split_two_paths(line, document, result);
  if (format < 0 || format > 3) std::abort();
  if (format == 0) {
    if (document.size() + result.size() >= line.size()) std::abort();
  }
  return 0;
}
