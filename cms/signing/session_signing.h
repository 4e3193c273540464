// Signatures made with the session's key: the signed attributes of a CMS
// signer signed by the core, and signatures around the signer's
// certificate.
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "cms/signing/signature_assembly.h"

namespace cms {

constexpr int kSignatureLength = 64;

// The signed attributes for (hash, signing time) hashed and signed with the
// session's context and key; the signature in X.509 byte order. The core's
// answer to a missing key is passed up.
int sign_signed_attributes(const uint8_t* hash, uint32_t hash_length, const LibraryTime* signing_time,
                           uint8_t signature[kSignatureLength]);

// The parts of a signer made with the session key over the signed
// attributes, with the fixed GOST algorithms; the chain, count and
// existing signature to be filled in by the caller.
struct SessionSigner {
  uint8_t signature[kSignatureLength] = {};
  SignerParts parts;
};

// Signs (hash, time) and fills `signer`'s parts (content none).
int sign_with_session(const uint8_t* hash, uint32_t hash_length, const LibraryTime* signing_time,
                      SessionSigner& signer);

// Assembles `parts` with the certificate (DER or PEM bytes) as a one-node
// chain and `count` (1 or 0): 302 when the certificate does not decode.
int assemble_with_certificate(SignerParts parts, const uint8_t* certificate, uint32_t certificate_length, int count,
                              int* embedded, std::vector<uint8_t>& out);

// The DER of an existing signature that may be PEM, decoded in a copy; the
// bytes as they are when they are not PEM.
std::vector<uint8_t> existing_as_der(const uint8_t* existing, uint32_t length);

// PEM "CMS" of a DER signature by the size query.
int deliver_pem(const std::vector<uint8_t>& der, uint8_t* out, uint32_t* size);

}  // namespace cms
