// What certificates, CRLs and PKCS#10 requests share: a record { body,
// signatureAlgorithm, signatureValue } whose body starts with its version.
// One implementation serves the three families' exports.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

constexpr uint32_t kSignedBody = 0;
constexpr uint32_t kSignedAlgorithm = 1;
constexpr uint32_t kSignedValue = 2;

// The member slots of the record's body; null for a missing record or body.
void** signed_body_of(const void* record);

// The body's version as a 32-bit number: 311 when absent.
int signed_record_version(const void* record, int* version);
// Stores the version (at most `highest`, itself at most INT32_MAX; else 32)
// and makes the field when it is absent.
int set_signed_record_version(void* record, uint32_t version, uint32_t highest);

// The signatureValue bytes by the size query.
int signed_record_signature(const void* record, uint8_t* out, uint32_t* size);
// signatureValue := the bytes with 0 unused bits.
int set_signed_record_signature(void* record, const uint8_t* bytes, uint32_t length);

// Sets the algorithm in the body's signature field (slot `body_field`) and
// in signatureAlgorithm.
int set_signed_record_algorithm(void* record, uint32_t body_field, const uint8_t* oid, const uint8_t* params,
                                uint32_t params_length);
int set_signed_record_gost_algorithm(void* record, uint32_t body_field, int algorithm_id, int8_t mode,
                                     int public_key_param_set_id, int digest_param_set_id,
                                     int encryption_param_set_id);

// Decodes a top-level value whose bytes may be PEM (any label) or bare
// Base64: such text is replaced in place by its DER first. DER is decoded
// as it is.
int decode_pem_or_der(uint8_t* data, uint32_t length, const Asn1TypeDescriptor* d, void** value);

}  // namespace asn1
