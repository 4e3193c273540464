// Exports of the named-bit-list extensions: keyUsage and the Netscape
// certificate type, as bit masks in memory order.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/extensions/bit_mask.h"
#include "asn1/extensions/value_codec.h"

namespace {

// The result is a plain integer, so nothing of the decoded tree outlives the call. *mask is
// written on success alone, and an empty bit string gives 0.
int decode_mask(const uint8_t* data, uint32_t length, int* mask) {
  if (mask == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue bits(&asn1::kBitStringDescriptor);
  const int result = bits.decode(data, length);
  if (result != ASN1_OK) return result;
  *mask = asn1::bit_mask_from_bits(static_cast<const Asn1BitStringValue*>(bits.get()));
  return ASN1_OK;
}

// Builds the bit string directly in the slot of the value to be encoded, so null there can mean
// nothing but an allocation failure. Mask 0 is not refused: it is encoded as an empty bit string.
// A mask of 0x06 becomes the one byte 06 with 1 unused bit.
int encode_mask(int mask, uint8_t* out, uint32_t* size) {
  asn1::OwnedValue bits(&asn1::kBitStringDescriptor);
  *bits.slot() = asn1::new_bits_from_mask(mask);
  if (bits.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  return bits.encode(out, size);
}

}  // namespace

extern "C" {

int DecodeExtensionKeyUsage(const uint8_t* data, uint32_t length, int* usage) {
  return decode_mask(data, length, usage);
}

int EncodeExtensionKeyUsage(int usage, uint8_t* out, uint32_t* size) { return encode_mask(usage, out, size); }

int DecodeExtensionNetscapeCertificateType(const uint8_t* data, uint32_t length, int* type) {
  return decode_mask(data, length, type);
}

int EncodeExtensionNetscapeCertificateType(int type, uint8_t* out, uint32_t* size) {
  return encode_mask(type, out, size);
}

}  // extern "C"
