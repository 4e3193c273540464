/*
 * Converts between a bit string and a 32-bit mask, byte by byte with the lowest byte first. Bytes
 * past the fourth are dropped on the way in, so the two directions are inverse just for named-bit
 * lists of up to 32 bits.
 */
#include "asn1/extensions/bit_mask.h"

#include "asn1/engine/value_nodes.h"

namespace asn1 {

const Asn1TypeDescriptor kBitStringDescriptor = {0, 0, 0, ASN1_KIND_BIT_STRING, -1, sizeof(Asn1BitStringValue),
                                                 nullptr, 0, nullptr};

int bit_mask_from_bits(const Asn1BitStringValue* bits) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < bits->length && i < 4; ++i) mask |= uint32_t{bits->bytes[i]} << (8 * i);
  return static_cast<int>(mask);
}

Asn1BitStringValue* new_bits_from_mask(int mask) {
  const auto value = static_cast<uint32_t>(mask);
  uint8_t bytes[4];
  uint32_t length = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    if (bytes[i] != 0) length = i + 1;
  }
  uint8_t unused = 0;
  // Mask 0 has no last byte to look at and gives an empty string with 0 unused bits. Otherwise the
  // last byte is non-zero, so the loop ends: 0x8006 becomes bytes 06 80, with 7 unused bits.
  if (length != 0)
    while ((bytes[length - 1] & (1u << unused)) == 0) ++unused;
  return new_bit_string(unused, bytes, length);
}

}  // namespace asn1
