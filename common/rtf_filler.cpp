#include "common/rtf_filler.h"

#include <cstdio>

namespace common {
namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\'%02x", byte);
  out += escape;
}

}  // namespace

bool RtfReplaceFirst(std::string& text, std::string_view marker, std::string_view replacement) {
  if (marker.empty()) return false;
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return false;
  text.replace(at, marker.size(), replacement);
  return true;
}

std::string RtfEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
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
