/*
 * Picks a string type in one pass over the bytes, starting from 19 for empty text too.
 */
#include "asn1/names/string_type.h"

#include <cstring>

namespace asn1 {

namespace {

bool is_printable(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the terminating zero, so a zero byte has to be excluded first.
  return c != 0 && std::strchr(" '()+,-./:=?", c) != nullptr;
}

}  // namespace

int suitable_string_type(const uint8_t* text, uint32_t length) {
  int type = 19;
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] < 0x20 || text[i] >= 0x80) return 12;
    if (!is_printable(text[i])) type = 22;
  }
  return type;
}

}  // namespace asn1
