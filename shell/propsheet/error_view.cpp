/*
 * Breaks a text into rows for a narrow column, first at new lines and then by width. Each line
 * gives at least one row, so an empty line, or a new line at the very end, shows as an empty row.
 */
#include "shell/propsheet/error_view.h"

namespace propsheet {
namespace {

bool breaks(wchar_t c) { return c == L' ' || c == L'\\'; }

void wrap_line(const std::wstring& line, std::vector<std::wstring>& rows) {
  std::size_t start = 0;
  while (line.size() - start > error_row_width) {
    // The last break place whose upper piece fits; else the first after.
    std::size_t at = std::wstring::npos;
    // Starting one past the row's start skips the backslash that a previous break carried over, so
    // each round moves on. With a blank at offset 30 and a backslash at 42, the backslash would
    // make 43 characters, so the row ends at the blank.
    for (std::size_t i = start + 1; i < line.size(); ++i) {
      if (!breaks(line[i])) continue;
      const std::size_t upper = line[i] == L'\\' ? i + 1 - start : i - start;
      if (upper <= error_row_width || at == std::wstring::npos) at = i;
      if (upper >= error_row_width) break;
    }
    if (at == std::wstring::npos) break;
    if (line[at] == L'\\') {
      rows.push_back(line.substr(start, at + 1 - start));
      start = at;
    } else {
      rows.push_back(line.substr(start, at - start));
      start = at + 1;
    }
  }
  rows.push_back(line.substr(start));
}

}  // namespace

std::vector<std::wstring> error_rows(const std::wstring& text) {
  std::vector<std::wstring> rows;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L'\n', start);
    wrap_line(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start), rows);
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return rows;
}

}  // namespace propsheet
