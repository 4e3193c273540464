// The texts of the usage lists: UTF-8 strings in code page 1251 and object
// identifiers in dotted form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// Each character 1251 has becomes its byte, any other one '?'; bytes that
// start or continue no well-formed sequence are dropped, and so is a zero,
// which would end the text inside a list.
std::string usage_text_from_utf8(const std::uint8_t* text, std::size_t length);

// "1.2.643.100.111" from the contents of an OBJECT IDENTIFIER; false when
// they are empty, end inside a sub-identifier, hold more than 120
// sub-identifiers or an arc over 32 bits.
bool usage_oid_text(const std::uint8_t* contents, std::size_t length, std::string* out);

}  // namespace core
