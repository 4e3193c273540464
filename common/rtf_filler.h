// Filling an RTF template as plain text of its source: markers found and
// replaced in place, and texts made safe to stand in the source.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Replaces the first occurrence of `marker` in `text` by `replacement`;
// false, and `text` unchanged, when there is none.
bool RtfReplaceFirst(std::string& text, std::string_view marker, std::string_view replacement);

// Where a marker stands in RTF source that Word may have broken across
// lines: the first position where it matches when carriage returns and
// line feeds inside the text are skipped; `length` counts the skipped
// characters too.
struct MarkerSpan {
  std::size_t position = std::string::npos;
  std::size_t length = 0;
  bool found() const { return position != std::string::npos; }
};
MarkerSpan FindMarker(std::string_view text, std::string_view marker);

// Replaces the marker's span (line breaks within it go with it) by every
// byte of `value` as \'xx; false, and `text` unchanged, when it is missing.
bool ReplaceMarker(std::string& text, std::string_view marker, std::string_view value);

// A text (single-byte code page) as it stands in RTF source: '\', '{' and
// '}' escaped with a backslash, bytes from 0x80 and control bytes as \'xx.
std::string RtfEscape(std::string_view text);

// Every byte as \'xx (two lower-case hex digits).
std::string RtfHexBytes(std::string_view bytes);

}  // namespace common
