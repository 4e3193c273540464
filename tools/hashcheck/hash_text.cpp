/*
 * Turns digests into text and back, and takes list lines apart. hash_text and parse_hash_text
 * mirror each other for the file text of both forms; the console's word form has one more blank
 * and does not parse back. A line from read_list_line can be tested with is_stream_line or split
 * at its TAB. The functions work on bytes and keep no state between calls.
 */
#include "tools/hashcheck/hash_text.h"

#include <cstring>

namespace hashcheck {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The caller must have checked that at + digits lies within `text`.
bool read_hex(const std::string& text, std::size_t at, std::size_t digits, unsigned& value) {
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = digit_value(text[at + i]);
    if (d < 0) return false;
    value = value << 4 | static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

// "Полный хэш = " in code page 1251.
const char stream_prefix[] = "\xCF\xEE\xEB\xED\xFB\xE9 \xF5\xFD\xF8 = ";

std::string hash_text(const Digest digest, PrintForm form, bool console) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  if (form == PrintForm::bytes) {
    for (int i = 0; i < GOST_HASH_SIZE; ++i) {
      text += kDigits[digest[i] >> 4];
      text += kDigits[digest[i] & 15];
    }
    return text;
  }
  for (int word = 15; word >= 0; --word) {
    // The high byte of a word is the second one: digest[30] = 0x34 and digest[31] = 0x12 print as
    // "1234", at the very front.
    const unsigned value = digest[2 * word] | static_cast<unsigned>(digest[2 * word + 1]) << 8;
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
    if (console || word != 0) text += ' ';
  }
  return text;
}

std::optional<HashValue> parse_hash_text(const std::string& text, PrintForm form) {
  HashValue value{};
  if (form == PrintForm::bytes) {
    if (text.size() != 64) return std::nullopt;
    for (int i = 0; i < GOST_HASH_SIZE; ++i) {
      unsigned byte = 0;
      if (!read_hex(text, 2 * static_cast<std::size_t>(i), 2, byte)) return std::nullopt;
      value.bytes[i] = static_cast<std::uint8_t>(byte);
    }
    return value;
  }
  if (text.size() != 79) return std::nullopt;
  for (int k = 0; k < 16; ++k) {
    const std::size_t at = 5 * static_cast<std::size_t>(k);
    // Words start at 0, 5 and so on up to 75; the last one ends at 79 with no blank after it to
    // check.
    if (k != 15 && text[at + 4] != ' ') return std::nullopt;
    unsigned word = 0;
    if (!read_hex(text, at, 4, word)) return std::nullopt;
    const int index = 15 - k;
    value.bytes[2 * index] = static_cast<std::uint8_t>(word);
    value.bytes[2 * index + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  return value;
}

// A line shorter than the prefix compares as different, so its length needs no check first.
bool is_stream_line(const std::string& line) { return line.compare(0, stream_prefix_length, stream_prefix) == 0; }

bool read_list_line(std::FILE* file, std::string& line) {
  constexpr std::size_t kMaxChars = 519;
  line.clear();
  int c = 0;
  // The length is tested before fgetc, so no character is lost at the limit: 600 characters come
  // as 519 and then 81. An empty line still returns true, because its "\n" was read.
  while (line.size() < kMaxChars && (c = std::fgetc(file)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (line.empty()) return false;
  if (line.back() == '\n') {
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return true;
}

ListLine split_list_line(const std::string& line) {
  ListLine parsed;
  const std::size_t tab = line.find('\t');
  // Without a TAB, `tab` is npos and the whole line is the name. A second TAB stays in the hash
  // text, which then fails to parse.
  parsed.name = line.substr(0, tab);
  if (tab != std::string::npos) {
    parsed.has_hash = true;
    parsed.hash = line.substr(tab + 1);
  }
  return parsed;
}

}  // namespace hashcheck
