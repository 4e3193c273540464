/*
 * Reads and replaces the subjectPublicKey of a SubjectPublicKeyInfo record, as plain bytes or as a
 * GOST key inside an OCTET STRING. The GOST setter encodes the key first and hands the result to
 * the plain setter, which alone changes the record. Both getters find the BIT STRING through one
 * lookup, which treats a missing record and a missing key alike.
 */
#include "asn1/certificates/public_key_info.h"

#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"

namespace asn1 {

namespace {

// Working limits of the GOST key helpers.
constexpr uint32_t kGostKeyReadLimit = 270;
// Counts the encoded element, not the key: 253 key bytes with their 3-byte header just fit, while
// 254 make 257 and are refused.
constexpr uint32_t kGostKeyWriteLimit = 256;

const Asn1BitStringValue* key_bits(void* const* spki) {
  return spki == nullptr ? nullptr : static_cast<const Asn1BitStringValue*>(spki[kSpkiPublicKey]);
}

}  // namespace

int spki_public_key(void* const* spki, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  const Asn1BitStringValue* bits = key_bits(spki);
  if (bits == nullptr) return ASN1_ERR_ABSENT;
  return size_query(bits->bytes, bits->length, out, size);
}

int set_spki_public_key(void** spki, const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return ASN1_ERR_PARAM;
  if (spki == nullptr) return ASN1_ERR_ABSENT;
  // The new BIT STRING needs its own copy of the bytes, since the GOST setter passes a local
  // vector. It is made first so that a failed allocation keeps the old key.
  Asn1BitStringValue* bits = new_bit_string(0, bytes, length);
  if (bits == nullptr) return ASN1_ERR_NO_MEMORY;
  free_bit_string(static_cast<Asn1BitStringValue*>(spki[kSpkiPublicKey]));
  spki[kSpkiPublicKey] = bits;
  return ASN1_OK;
}

int spki_gost_public_key(void* const* spki, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  const Asn1BitStringValue* bits = key_bits(spki);
  if (bits == nullptr) return ASN1_ERR_ABSENT;
  if (bits->length > kGostKeyReadLimit) return ASN1_ERR_TOO_LONG;
  return DecodePublicKeyGostR34102001(bits->bytes, bits->length, out, size);
}

int set_spki_gost_public_key(void** spki, const uint8_t* key, uint32_t length) {
  if (key == nullptr && length != 0) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> element;
    // Borrows the caller's key for the encoding only, hence the cast; nothing here frees it.
    Asn1ScalarValue value = {ASN1_KIND_OCTET_STRING, length, const_cast<uint8_t*>(key)};
    const int result = encode_to_vector(&value, &kPublicKeyOctetsDescriptor, &element);
    if (result != ASN1_OK) return result;
    if (element.size() > kGostKeyWriteLimit) return ASN1_ERR_TOO_LONG;
    return set_spki_public_key(spki, element.data(), static_cast<uint32_t>(element.size()));
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // namespace asn1
