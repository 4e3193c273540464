/*
 * Cleans up paths from a command line and splits a line into two of them. Both halves of a split
 * go through the same normalizing, so quotes and outer blanks are gone from the results. On a
 * format error the output strings are left untouched.
 */
#include "shell/propsheet/command_line.h"

#include <algorithm>

namespace propsheet {

std::string normalize_path(const std::string& text) {
  std::string path;
  const std::size_t first = text.find('"');
  const std::size_t last = text.rfind('"');
  // A single quote makes both positions equal; the text is then only trimmed and keeps the quote.
  if (first != std::string::npos && last != first) {
    path = text.substr(first + 1, last - first - 1);
  } else {
    const std::size_t begin = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    if (begin != std::string::npos) path = text.substr(begin, end - begin + 1);
  }
  return path;
}

int split_two_paths(const std::string& line, std::string& document, std::string& result) {
  std::size_t split = std::string::npos;
  if (std::count(line.begin(), line.end(), ' ') == 1) {
    split = line.find(' ');
  } else {
    const std::size_t open = line.find('"');
    if (open == std::string::npos) return 1;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return 2;
    // In "C:\a b.doc" C:\r.txt the closing quote is at index 11, so the split is at 12 and the
    // second path starts at 13.
    if (close + 1 >= line.size() || line[close + 1] != ' ') return 3;
    split = close + 1;
  }
  document = normalize_path(line.substr(0, split));
  result = normalize_path(line.substr(split + 1));
  return 0;
}

}  // namespace propsheet
