// A signer's GOST R 34.10-2001 public key as the crypto core takes it, and
// a signature checked with it in a temporary context of the bound core.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace cms {

constexpr int kKeyRecordLength = 256;

struct SignerKey {
  std::uint8_t record[kKeyRecordLength] = {};
  int param_set = 2;  // the key's own set (1..5 = A, B, C, X, Y), else B
};

// The certificate's key: algorithm GOST R 34.10-2001 (id 102), its
// parameter set, the 64-byte key in the core's record. False when any of
// it cannot be read.
bool read_signer_key(const Certificate* certificate, SignerKey& key);

// A signature in X.509 byte order checked with `record` (put under `id`,
// then given `param_set` unless it is 0): over the bytes with cr_check_buf
// (`over_buffer`), else over them as a 32-byte hash with cr_check_hash.
// The core's answer (2: wrong signature); 2 for a signature that is not
// 64 bytes; the binding's or the context's failure.
int check_with_key(const std::uint8_t* record, const char* id, int param_set, bool over_buffer,
                   const std::uint8_t* bytes, std::uint32_t length, const std::uint8_t* signature,
                   std::uint32_t signature_length);

}  // namespace cms
