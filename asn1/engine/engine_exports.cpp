// The generic engine's exports.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/engine.h"

extern "C" {

// The encoder's sorted_set keeps its sizes and a copy of the elements in vectors, which throw when
// memory runs out; the catch turns that into a result code, so that no std::bad_alloc crosses the
// C interface. A null out asks for the length alone.
int Asn1Encode(const void* value, const Asn1TypeDescriptor* descriptor, uint8_t** out, uint32_t* length) {
  try {
    return asn1::encode_value(value, descriptor, out, length);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int Asn1DecodeItem(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* descriptor, void** value,
                   uint32_t* consumed) {
  try {
    return asn1::decode_value(data, length, descriptor, value, consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Just the value 1 asks for scalars: 2 or -1, though non-zero, counts as no.
int CreateAsn1Object(const Asn1TypeDescriptor* descriptor, void** value, int createScalars) {
  return asn1::create_value(descriptor, value, createScalars == 1);
}

int FreeAsn1Object(const Asn1TypeDescriptor* descriptor, void* value) {
  asn1::free_value(descriptor, value);
  return ASN1_OK;
}

int CompareAsn1Objects(const Asn1TypeDescriptor* descriptor, const void* a, const void* b, int* equal) {
  if (equal == nullptr) return ASN1_ERR_PARAM;
  bool same = false;
  // A failed comparison still stores to *equal, so the result has to be looked at before the
  // answer is used.
  const int result = asn1::compare_values(descriptor, a, b, &same);
  *equal = same ? 1 : 0;
  return result;
}

int GetAsn1ObjectInfo(const uint8_t* data, uint32_t length, uint8_t* cls, uint8_t* constructed, uint32_t* tagNumber,
                      uint32_t* contentLength, int* indefinite, uint32_t* headerLength) {
  if (data == nullptr || cls == nullptr || constructed == nullptr || tagNumber == nullptr ||
      contentLength == nullptr || indefinite == nullptr || headerLength == nullptr)
    return ASN1_ERR_PARAM;
  asn1::DerHeader header;
  // The outputs are stored after this succeeds; on an error they keep what they held.
  const int result = asn1::read_header(ByteReader(data, length), &header);
  if (result != ASN1_OK) return result;
  *cls = header.cls;
  *constructed = header.constructed;
  *tagNumber = header.tag;
  *contentLength = header.content_length;
  *indefinite = header.indefinite ? 1 : 0;
  *headerLength = header.header_length;
  return ASN1_OK;
}

}  // extern "C"
