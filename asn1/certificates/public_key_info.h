// SubjectPublicKeyInfo { algorithm, subjectPublicKey BIT STRING } as a
// certificate and a request hold it, and the GOST R 34.10-2001 key form
// inside it (RFC 4491: the DER of an OCTET STRING holding the key).
#pragma once

#include <cstdint>

namespace asn1 {

// The subjectPublicKey bytes by the size query: 311 for a missing record or
// key.
int spki_public_key(void* const* spki, uint8_t* out, uint32_t* size);
// subjectPublicKey := the bytes with 0 unused bits.
int set_spki_public_key(void** spki, const uint8_t* bytes, uint32_t length);

// The key unwrapped from its OCTET STRING (a subjectPublicKey over 270 bytes
// gives 338).
int spki_gost_public_key(void* const* spki, uint8_t* out, uint32_t* size);
// The key wrapped in an OCTET STRING (over 256 bytes encoded gives 338) and
// set.
int set_spki_gost_public_key(void** spki, const uint8_t* key, uint32_t length);

}  // namespace asn1
