// A CMS SignedData assembled around a signature made elsewhere over the
// signed attributes (contentType id-data, messageDigest, signingTime): new,
// or an existing signature with one more signer; the signer's chain, or
// part of it, carried in the certificate set.
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "cms/chains/chain_list.h"

namespace cms {

// At most this many certificates go into one signature.
constexpr int kMaxEmbeddedCertificates = 100;

// The signing codes beyond cms_result.h's.
constexpr int kWrongDigestLength = 324;     // a digest of another length than 32
constexpr int kChainTooShort = 325;         // fewer certificates in the chain than the count asks for
constexpr int kNoSelfSignedInChain = 328;   // a relative count over a chain without a self-signed certificate

struct SignerParts {
  const uint8_t* content = nullptr;  // null: detached (an existing signature's content is dropped)
  uint32_t content_length = 0;
  const uint8_t* hash = nullptr;
  uint32_t hash_length = 0;
  const LibraryTime* signing_time = nullptr;  // not null here: the caller resolves "now"
  const uint8_t* digest_oid = nullptr;
  const uint8_t* digest_parameters = nullptr;
  uint32_t digest_parameters_length = 0;
  CrlChainNode* chain = nullptr;  // the signer's certificate first
  int count = 0;                  // negative: relative to the chain's length
  const uint8_t* signature_oid = nullptr;
  const uint8_t* signature_parameters = nullptr;
  uint32_t signature_parameters_length = 0;
  const uint8_t* signature = nullptr;  // X.509 byte order
  uint32_t signature_length = 0;
  const uint8_t* existing = nullptr;  // DER ContentInfo, or null / length 0 for a new signature
  uint32_t existing_length = 0;
};

// The encoded ContentInfo by the size query on (out, size); `embedded`
// (may be null) gets the number of certificates put in. 32 for missing
// parts, 314 an existing signature of another type, 320 its content differs
// from the given one, 328 a negative count without a self-signed
// certificate in the chain; the ASN.1 library's codes.
int assemble_signature(const SignerParts& parts, int* embedded, uint8_t* out, uint32_t* size);

// The same into a vector.
int assemble_signature(const SignerParts& parts, int* embedded, std::vector<uint8_t>& out);

// The library time to sign with: the given one, or now.
class SigningTime {
 public:
  explicit SigningTime(const LibraryTime* given);
  ~SigningTime();
  SigningTime(const SigningTime&) = delete;
  SigningTime& operator=(const SigningTime&) = delete;

  int result() const { return result_; }
  const LibraryTime* get() const { return given_ != nullptr ? given_ : now_; }

 private:
  const LibraryTime* given_;
  LibraryTime* now_ = nullptr;
  int result_ = 0;
};

// Writes `bytes` to the caller's buffer by the size query: null `out` the
// length and 0, a short one the length and 49.
int deliver(const std::vector<uint8_t>& bytes, uint8_t* out, uint32_t* size);

// The existing signature a file form adds its signer to: none (empty) when
// no file is named, else the file read whole (its read error; 32 when the
// name does not convert).
int read_existing_signature(const char* path, std::vector<uint8_t>& bytes);

}  // namespace cms
