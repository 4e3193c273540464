#include "core/certusage/usage_text.h"

#include "platform/codepage.h"

namespace core {

namespace {

constexpr std::size_t max_sub_identifiers = 120;

bool continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The code point of the well-formed sequence at text[*at], moving past it;
// -1 (moving one byte) for a byte that starts none.
long long next_code_point(const std::uint8_t* text, std::size_t length, std::size_t* at) {
  const std::uint8_t lead = text[*at];
  std::size_t count = 0;
  std::uint32_t value = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3, value = lead & 0x07, least = 0x10000;
  } else {
    ++*at;
    return -1;
  }
  if (length - *at <= count) {
    ++*at;
    return -1;
  }
  for (std::size_t i = 1; i <= count; ++i) {
    if (!continuation(text[*at + i])) {
      ++*at;
      return -1;
    }
    value = (value << 6) | (text[*at + i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*at;
    return -1;
  }
  *at += count + 1;
  return value;
}

char cp1251_byte(std::uint32_t code_point) {
  for (int i = 0; i < 128; ++i)
    if (platform::detail::cp1251_upper[i] == code_point) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string usage_text_from_utf8(const std::uint8_t* text, std::size_t length) {
  std::string out;
  std::size_t at = 0;
  while (at < length) {
    const long long code_point = next_code_point(text, length, &at);
    if (code_point <= 0) continue;
    out += code_point < 0x80 ? static_cast<char>(code_point) : cp1251_byte(static_cast<std::uint32_t>(code_point));
  }
  return out;
}

bool usage_oid_text(const std::uint8_t* contents, std::size_t length, std::string* out) {
  out->clear();
  if (length == 0 || (contents[length - 1] & 0x80)) return false;
  std::size_t count = 0;
  std::uint64_t arc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    arc = (arc << 7) | (contents[i] & 0x7F);
    if (arc > 0xFFFFFFFFu) return false;
    if (contents[i] & 0x80) continue;
    if (++count > max_sub_identifiers) return false;
    if (count == 1) {
      const std::uint64_t first = arc < 80 ? arc / 40 : 2;
      *out = std::to_string(first) + "." + std::to_string(arc - first * 40);
    } else {
      *out += "." + std::to_string(arc);
    }
    arc = 0;
  }
  return true;
}

}  // namespace core
