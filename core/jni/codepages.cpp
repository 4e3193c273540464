#include "core/jni/codepages.h"

#include <cstring>

#include "platform/codepage.h"

namespace jni {

const std::uint8_t cp1251_cp866_table[160] = {
    // 1251
    0xaa, 0xba, 0xaf, 0xbf, 0xa1, 0xa2, 0xb0, 0x95, 0xb7, 0xb9, 0xa4, 0xe0, 0xe1, 0xe2, 0xe3, 0xe4,
    0xe5, 0xb8, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xeb, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf2, 0xf3,
    0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfc, 0xfb, 0xfa, 0xfd, 0xfe, 0xff, 0xc0, 0xc1, 0xc2, 0xc3,
    0xc4, 0xc5, 0xa8, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xd0, 0xd1, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xdc, 0xdb, 0xda, 0xdd, 0xde, 0xdf, 0x00, 0x00, 0x00,
    // 866
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfc, 0xfd, 0xa0, 0xa1, 0xa2, 0xa3, 0xa4,
    0xa5, 0xf1, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf, 0xe0, 0xe1, 0xe2, 0xe3,
    0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xec, 0xeb, 0xea, 0xed, 0xee, 0xef, 0x80, 0x81, 0x82, 0x83,
    0x84, 0x85, 0xf0, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b, 0x8c, 0x8d, 0x8e, 0x8f, 0x90, 0x91, 0x92,
    0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9c, 0x9b, 0x9a, 0x9d, 0x9e, 0x9f, 0x00, 0x00, 0x00,
};

namespace {

struct Sign {
  std::uint8_t cp1251;
  const char* utf8;
};

// The signs of the table outside the Cyrillic letters, in their UTF-8 form.
const Sign signs[] = {
    {0x95, "\xE2\x80\xA2"}, {0xA1, "\xD0\x8E"}, {0xA2, "\xD1\x9E"}, {0xA4, "\xC2\xA4"}, {0xA8, "\xD0\x81"},
    {0xAA, "\xD0\x84"},     {0xAF, "\xD0\x87"}, {0xB0, "\xC2\xB0"}, {0xB7, "\xC2\xB7"}, {0xB8, "\xD1\x91"},
    {0xB9, "\xE2\x84\x96"}, {0xBA, "\xD1\x94"}, {0xBF, "\xD1\x97"},
};

const std::uint8_t* row_1251() { return cp1251_cp866_table; }
const std::uint8_t* row_866() { return cp1251_cp866_table + 80; }

// Replaces a byte of one row by the byte at its position in the other.
void swap_rows(char* text, const std::uint8_t* from, const std::uint8_t* to) {
  for (; *text != '\0'; ++text) {
    const auto byte = static_cast<std::uint8_t>(*text);
    if (byte < 0x80) continue;
    const void* found = std::memchr(from, byte, cp1251_cp866_characters);
    if (found != nullptr) *text = static_cast<char>(to[static_cast<const std::uint8_t*>(found) - from]);
  }
}

void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_to_cp1251(const char* source, char* destination) {
  std::size_t dropped = 0;
  const char* in = source;
  char* out = destination;
  while (*in != '\0') {
    const auto byte = static_cast<std::uint8_t>(*in);
    if (byte < 0x80) {
      *out++ = *in++;
      continue;
    }
    const Sign* sign = nullptr;
    for (const Sign& s : signs)
      if (std::strncmp(in, s.utf8, std::strlen(s.utf8)) == 0) sign = &s;
    if (sign != nullptr) {
      *out++ = static_cast<char>(sign->cp1251);
      in += std::strlen(sign->utf8);
      continue;
    }
    if (byte >= 0xC0 && byte <= 0xDF && continuation(in[1])) {
      const unsigned code = ((byte & 0x1Fu) << 6) | (static_cast<std::uint8_t>(in[1]) & 0x3Fu);
      in += 2;
      if (code >= 0x410 && code <= 0x44F) {
        *out++ = static_cast<char>(code - 0x350);
        continue;
      }
      ++dropped;  // no form in 1251 here
      continue;
    }
    // The start of a longer sequence, or a stray continuation byte: the
    // character it belongs to is dropped once, at its first byte.
    if (!continuation(*in)) ++dropped;
    ++in;
  }
  *out = '\0';
  return dropped;
}

std::string cp1251_to_utf8(const char* source) {
  std::string out;
  for (const char* in = source; *in != '\0'; ++in) {
    const auto byte = static_cast<std::uint8_t>(*in);
    if (byte < 0x80)
      out += *in;
    else
      append_utf8(out, platform::detail::cp1251_upper[byte - 0x80]);
  }
  return out;
}

void cp1251_to_cp866(char* text) { swap_rows(text, row_1251(), row_866()); }

void cp866_to_cp1251(char* text) { swap_rows(text, row_866(), row_1251()); }

std::string cp866_to_utf8(const char* source) {
  std::string out;
  for (const char* in = source; *in != '\0'; ++in) {
    const auto byte = static_cast<std::uint8_t>(*in);
    const void* found = byte < 0x80 ? nullptr : std::memchr(row_866(), byte, cp1251_cp866_characters);
    if (byte < 0x80)
      out += *in;
    else if (found != nullptr)
      append_utf8(out, platform::detail::cp1251_upper[row_1251()[static_cast<const std::uint8_t*>(found) - row_866()] - 0x80]);
    else
      append_utf8(out, platform::detail::cp866_upper[byte - 0x80]);
  }
  return out;
}

}  // namespace jni
