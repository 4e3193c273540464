// The command lines the rundll32 entries take: one path, or (OpenInOffice2)
// the signed document's path and the result file's path.
#pragma once

#include <string>

namespace propsheet {

// The part between the first and the last double quote when the text has
// two; otherwise the text without its leading and trailing blanks. Never
// cut: a path cut short would name another file.
std::string normalize_path(const std::string& text);

// The two paths of a line, each normalized: 0, or the format error 1 (no
// double quote), 2 (no closing one), 3 (the closing one not followed by a
// blank). A line with exactly one blank is split there; otherwise the
// first path is quoted and the split is at the blank after it.
int split_two_paths(const std::string& line, std::string& document, std::string& result);

}  // namespace propsheet
