// Signatures checked with the GOST R 34.10-2001 key of a certificate (or
// a bare 64-byte key) through the bound crypto core, in the call's
// temporary context.
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "core/cr_api.h"

namespace cms {

constexpr int kKeyLength = 64;
constexpr int kDefaultParamSet = 2;  // B, for a key whose certificate names none

// A certificate's public key as X.509 holds it (X then Y) and the number
// of its parameter set (1..5: A, B, C, X, Y): 317 when the key is not
// GOST R 34.10-2001, else the ASN.1 library's code.
struct CertificateKey {
  uint8_t key[kKeyLength];
  int param_set;
};
int certificate_key(const Certificate* certificate, CertificateKey& out);

// The key put into the core as a public-key record under `id` with its
// parameter set applied; the caller closes it.
int put_public_key(const uint8_t* key, int param_set, const char* id, cr_handle* handle);

// cr_check_buf over the bytes (or, with `is_hash`, cr_check_hash over a
// 32-byte hash) with the key; the signature in X.509 order. The answer is
// kept for the call.
int check_signature(const CertificateKey& key, const uint8_t* data, uint32_t length, const uint8_t* signature,
                    uint32_t signature_length, bool is_hash);

// The same with a certificate's key.
int check_signature_by_certificate(const Certificate* certificate, const uint8_t* data, uint32_t length,
                                   const uint8_t* signature, uint32_t signature_length, bool is_hash);

// A signature in the core's byte order.
int core_signature(const uint8_t* signature, uint32_t length, std::vector<uint8_t>& out);

}  // namespace cms
