// Named-bit lists (keyUsage, the Netscape certificate type, the reasons of a
// distribution point) cross the interface as a 32-bit integer whose bytes,
// least significant first, are the BIT STRING's bytes: keyUsage's
// digitalSignature (bit 0) is 0x80, decipherOnly (bit 8) 0x8000.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kBitStringDescriptor;

// The first four bytes of the bit string, the rest of the integer zero.
int bit_mask_from_bits(const Asn1BitStringValue* bits);
// The integer's bytes without the trailing zero bits, as DER writes a named
// bit list; null when memory runs out.
Asn1BitStringValue* new_bits_from_mask(int mask);

}  // namespace asn1
