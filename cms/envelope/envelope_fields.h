// The fixed identifiers and parameters of the enveloped messages this
// library writes and reads: GOST R 34.10-2001 key transport of a GOST
// 28147-89 content key. Object identifiers are length-prefixed (one length
// byte, then the DER contents octets); parameters are complete encodings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cms {

constexpr int kMaxRecipients = 100;
constexpr std::size_t kPublicKeyBytes = 64;  // X then Y
constexpr std::size_t kContentKeyBytes = 32;
constexpr std::size_t kEncryptedKeyBytes = 32;
constexpr std::size_t kMacBytes = 4;
constexpr std::size_t kUkmBytes = 8;
constexpr std::size_t kIvBytes = 8;
// The ephemeral key as the key transport carries it: 04 40, then the key.
constexpr std::size_t kEphemeralKeyFieldBytes = 2 + kPublicKeyBytes;
constexpr std::size_t kKeyEncryptionParametersBytes = 20;
constexpr std::size_t kEphemeralParametersBytes = 20;
constexpr std::size_t kContentParametersBytes = 21;

// Beside those of cms/signing/signing_identifiers.h (id-data, 1.2.643.2.2.19):
extern const uint8_t kEnvelopedDataOid[10];   // 1.2.840.113549.1.7.3
extern const uint8_t kGost28147Oid[7];        // 1.2.643.2.2.21
extern const uint8_t kCipherParamSetAOid[8];  // 1.2.643.2.2.31.1

// SEQUENCE { 1.2.643.2.2.35.2, 1.2.643.2.2.30.1 }: the key-encryption
// algorithm's parameters, the same for every recipient.
extern const uint8_t kKeyEncryptionParameters[kKeyEncryptionParametersBytes];

// SEQUENCE { the letter's public-key parameter set, 1.2.643.2.2.30.1 }:
// A, B, C give 1.2.643.2.2.35.1 to .3, X and Y the exchange sets
// 1.2.643.2.2.36.0 and .1. False for any other letter.
bool ephemeral_key_parameters(char letter, uint8_t out[kEphemeralParametersBytes]);

// SEQUENCE { OCTET STRING iv, 1.2.643.2.2.31.1 }.
void content_encryption_parameters(const uint8_t iv[kIvBytes], uint8_t out[kContentParametersBytes]);

// The IV of parameters that are exactly what content_encryption_parameters
// writes; false for any other bytes (another set, another IV length,
// anything around them).
bool iv_of_content_parameters(const uint8_t* parameters, std::size_t length, uint8_t iv[kIvBytes]);

// 04 40 followed by the key.
void ephemeral_key_field(const uint8_t key[kPublicKeyBytes], uint8_t out[kEphemeralKeyFieldBytes]);

// The key of a field that is exactly 04 40 and 64 bytes, else null.
const uint8_t* key_of_ephemeral_field(const uint8_t* field, std::size_t length);

}  // namespace cms
