// Base64 (RFC 4648 alphabet, '=' padding) as the library writes it: lines of
// 64 characters separated by CR LF, none after the last.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

// The decoding table: one look-up per character. A byte with bit 7 set
// stands for the same byte without it; CR, LF and space are separators.
enum : uint8_t { kBase64Pad = 64, kBase64Separator = 65, kBase64Bad = 0x80 };
extern const uint8_t kBase64Values[256];

// Characters of the written text for n bytes (0 for none).
uint64_t base64_text_size(uint64_t n);
// Writes base64_text_size(n) characters.
void base64_write(const uint8_t* data, std::size_t n, uint8_t* text);

// Text in the written layout (lines of 64 characters, each followed by two
// line-break bytes, the last line 4 to 64 characters): false for another
// layout, a character outside the alphabet or misplaced padding. *n gets
// the decoded size; out (room for *n bytes) may be null.
bool base64_read_layout(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t* n);

}  // namespace asn1
