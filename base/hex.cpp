/*
 * Converts bytes to hexadecimal text and back, one digit at a time. Decoding holds the first digit
 * of a pair until the second arrives, so white space may fall even inside a pair.
 */
#include "base/hex.h"

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string hex_encode(const void* data, std::size_t length, HexCase letters) {
  const char* digits = letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::string text;
  text.reserve(2 * length);
  for (std::size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

bool hex_decode(const std::string& text, std::vector<std::uint8_t>* out) {
  out->clear();
  // -1 means that no first digit is waiting; 0 cannot serve, being a valid digit.
  int high = -1;
  for (char c : text) {
    if (is_space(c)) continue;
    const int value = digit_value(c);
    if (value < 0) {
      out->clear();
      return false;
    }
    if (high < 0) {
      high = value;
    } else {
      out->push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  // A digit still waiting means an odd count, so the bytes already decoded are dropped too.
  if (high >= 0) out->clear();
  return high < 0;
}
