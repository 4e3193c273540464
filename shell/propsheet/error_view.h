// The rows of the page's error view: a text broken into pieces that fit
// its one column.
#pragma once

#include <string>
#include <vector>

namespace propsheet {

constexpr std::size_t error_row_width = 42;

// The pieces top-down: a break at each new line, and where the rest of a
// line is longer than error_row_width at the last blank (dropped) or
// backslash (ending the upper piece and beginning the lower) that keeps the
// upper piece within it; a piece with no such place breaks at the first
// one after, or not at all.
std::vector<std::wstring> error_rows(const std::wstring& text);

}  // namespace propsheet
