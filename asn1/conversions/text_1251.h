// The texts the descriptions and conversions write: code page 1251 made
// from UTF-8 and from BMPString, their working limit, and the size query of
// a NUL-terminated text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace asn1 {

// Longest description text, in characters (one byte each in 1251).
constexpr std::size_t kTextLimit = 1023;

// UTF-8 to code page 1251 by the platform's table: a character 1251 lacks,
// and a byte that starts no valid sequence, becomes '?'.
std::string utf8_to_1251(const uint8_t* bytes, std::size_t length);

// A BMPString's contents (UTF-16, big-endian) in the ANSI code page, '?'
// for what it lacks; an odd last byte is dropped.
std::string bmp_to_ansi(const uint8_t* bytes, std::size_t length);

// Cuts the text to kTextLimit characters.
void limit_text(std::string* text);

// The text with its NUL by the size query: the size asked for counts the
// NUL, the size written back does not.
int text_size_query(const std::string& text, char* out, uint32_t* size);

}  // namespace asn1
