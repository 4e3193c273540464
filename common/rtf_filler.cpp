/*
 * Finds markers in RTF source and puts values in their place, working on the bytes without parsing
 * RTF. ReplaceMarker joins the search that tolerates line breaks to the hex encoder, while
 * RtfReplaceFirst wants an unbroken marker and inserts its replacement as given, so text for it
 * must already be fit for RTF.
 */
#include "common/rtf_filler.h"

#include <cstdio>

namespace common {
namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
  // Room for the backslash, the quote, two digits and the zero: byte 0xE9 gives \'e9.
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\'%02x", byte);
  out += escape;
}

}  // namespace

bool RtfReplaceFirst(std::string& text, std::string_view marker, std::string_view replacement) {
  // An empty marker would be found at position 0, and the replacement would be inserted at the
  // front.
  if (marker.empty()) return false;
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return false;
  text.replace(at, marker.size(), replacement);
  return true;
}

// For the marker "NAME" in "xNA\r\nME" the match starts at 1 and ends before 7, giving {1, 6}.
// After a mismatch the search resumes just past the old start, so "AAB" is still found in "AAAB".
// A marker that itself holds a line break cannot match.
MarkerSpan FindMarker(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  for (std::size_t start = text.find(marker[0]); start != std::string_view::npos;
       start = text.find(marker[0], start + 1)) {
    std::size_t at = start;
    std::size_t matched = 0;
    while (matched < marker.size() && at < text.size()) {
      if (text[at] == '\r' || text[at] == '\n') {
        ++at;
      } else if (text[at] == marker[matched]) {
        ++at;
        ++matched;
      } else {
        break;
      }
    }
    if (matched == marker.size()) return {start, at - start};
  }
  return {};
}

bool ReplaceMarker(std::string& text, std::string_view marker, std::string_view value) {
  const MarkerSpan span = FindMarker(text, marker);
  if (!span.found()) return false;
  text.replace(span.position, span.length, RtfHexBytes(value));
  return true;
}

std::string RtfEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      // Line breaks are control bytes and come out as \'0d and \'0a, since an RTF reader ignores
      // bare ones.
      out += c;
    } else if (byte >= 0x80 || byte < 0x20) {
      append_hex_escape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string RtfHexBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 4);
  for (const char c : bytes) append_hex_escape(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace common
