// The crypto core's forms of a GOST R 34.10-2001 public key and signature
// against their X.509 forms (RFC 4491), and the byte comparison.
#include <algorithm>
#include <cstring>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/size_query.h"

namespace {

constexpr uint32_t kKeyLength = 64;
constexpr uint32_t kCoordinate = 32;
// Record layout: the key's first 32 bytes at 0..31, its second 32 at 64..95, and the marker at
// 252..253.
constexpr uint32_t kRecordLength = 256;
constexpr uint32_t kRecordY = 64;
constexpr uint32_t kRecordMarker = 252;
constexpr uint16_t kMarker = 0x3576;
constexpr uint32_t kSignatureLength = 64;

// Reverses all 64 bytes, so byte 0 trades places with byte 63 and the two 32-byte halves change
// places as well. Doing it twice restores the input, which is why one function serves both
// directions.
int reverse_signature(const uint8_t* signature, uint32_t length, uint8_t* out, uint32_t* size) {
  if (signature == nullptr || size == nullptr || length != kSignatureLength) return ASN1_ERR_PARAM;
  // The reversal goes through a local buffer, so out may be the same memory as signature.
  uint8_t reversed[kSignatureLength];
  std::reverse_copy(signature, signature + kSignatureLength, reversed);
  return asn1::size_query(reversed, sizeof reversed, out, size);
}

}  // namespace

extern "C" {

int ConvertX509PublicKeyToTorvex(const uint8_t* key, uint32_t length, uint8_t* record, uint32_t* size) {
  if (key == nullptr || size == nullptr || length != kKeyLength) return ASN1_ERR_PARAM;
  // The zero fill matters: bytes 32..63, 96..251 and 254..255 are not written below and go out as
  // zeros.
  uint8_t bytes[kRecordLength] = {};
  std::memcpy(bytes, key, kCoordinate);
  std::memcpy(bytes + kRecordY, key + kCoordinate, kCoordinate);
  // Low byte first whatever the host's byte order: 0x76 at 252, 0x35 at 253.
  bytes[kRecordMarker] = kMarker & 0xFF;
  bytes[kRecordMarker + 1] = kMarker >> 8;
  return asn1::size_query(bytes, sizeof bytes, record, size);
}

// Gathers the two 32-byte parts from offsets 0 and 64 back into 64 adjacent bytes; nothing else in
// the record affects the result.
int ConvertTorvexPublicKeyToX509(const uint8_t* record, uint32_t length, uint8_t* key, uint32_t* size) {
  if (record == nullptr || size == nullptr || length != kRecordLength) return ASN1_ERR_PARAM;
  uint8_t bytes[kKeyLength];
  std::memcpy(bytes, record, kCoordinate);
  std::memcpy(bytes + kCoordinate, record + kRecordY, kCoordinate);
  return asn1::size_query(bytes, sizeof bytes, key, size);
}

int ConvertX509SignatureToTorvex(const uint8_t* signature, uint32_t length, uint8_t* out, uint32_t* size) {
  return reverse_signature(signature, length, out, size);
}

int ConvertTorvexSignatureToX509(const uint8_t* signature, uint32_t length, uint8_t* out, uint32_t* size) {
  return reverse_signature(signature, length, out, size);
}

// The result is a status code, not a truth value: ASN1_OK means equal. Two null pointers count as
// equal whatever their lengths, while one null against a non-null array is a difference.
int IsArrayEquals(const uint8_t* a, uint32_t aLength, const uint8_t* b, uint32_t bLength) {
  if (a == nullptr && b == nullptr) return ASN1_OK;
  if (a == nullptr || b == nullptr || aLength != bLength) return ASN1_ERR_DIFFERENT;
  return std::memcmp(a, b, aLength) == 0 ? ASN1_OK : ASN1_ERR_DIFFERENT;
}

}  // extern "C"
