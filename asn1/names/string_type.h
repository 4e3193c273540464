// The narrowest string type for a name entry's text.
#pragma once

#include <cstdint>

namespace asn1 {

// 19 PrintableString when every byte is a letter, a digit or one of
// space ' ( ) + , - . / : = ?; 22 IA5String when some other byte below 0x80
// appears; 12 UTF8String from the first control byte (below 0x20) or byte
// from 0x80 up.
int suitable_string_type(const uint8_t* text, uint32_t length);

}  // namespace asn1
