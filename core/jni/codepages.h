// The code pages of strings that cross the Java binding: Java's (modified)
// UTF-8, Windows-1251 for paths, folders and passwords, and 866 for key
// identifiers and names. Only the Russian letters and a few signs are
// converted; ASCII passes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jni {

// Two rows of 80 bytes, 1251 then 866: 77 characters each and three zeros;
// position i of one row is the same character as position i of the other.
extern const std::uint8_t cp1251_cp866_table[160];
constexpr std::size_t cp1251_cp866_characters = 77;

// A NUL-terminated UTF-8 text in 1251; the destination may be the source
// (the result is never longer). The Cyrillic letters U+0410..U+044F, Ё, ё
// and the thirteen signs of the table have a form; every other character
// of two or more bytes is dropped. Returns the number dropped.
std::size_t utf8_to_cp1251(const char* source, char* destination);

// A NUL-terminated 1251 text in UTF-8 (at most three bytes a character):
// each byte as the character it is in 1251.
std::string cp1251_to_utf8(const char* source);

// In place: each byte of the table's 1251 row becomes the byte at its
// position in the 866 row, and back.
void cp1251_to_cp866(char* text);
void cp866_to_cp1251(char* text);

// A NUL-terminated 866 text in UTF-8: the table's characters through 1251,
// every other byte as the character it is in 866.
std::string cp866_to_utf8(const char* source);

}  // namespace jni
