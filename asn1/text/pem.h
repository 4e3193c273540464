// PEM text: "-----BEGIN <label>-----", the Base64 lines, "-----END
// <label>-----", every line ended by CR LF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace asn1 {

// The Base64 of a PEM text (the label is not looked at), of bare Base64, or
// false when the text holds neither: groups of 4 characters with CR, LF and
// space skipped between them, up to the end of the text or an END marker.
// out: room for pem_decoded_bound(length) bytes, or null to count only.
bool pem_read(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t* n);
inline std::size_t pem_decoded_bound(std::size_t length) { return length / 4 * 3; }

// Bytes of the PEM text for n >= 1 data bytes and a label of label_length.
uint64_t pem_text_size(uint64_t n, std::size_t label_length);
void pem_write(const uint8_t* data, std::size_t n, const char* label, std::size_t label_length, uint8_t* text);

}  // namespace asn1
