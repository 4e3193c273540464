// Signature-check tests: a signer read with GetCmsSignatureAndData into
// buffers of the test's own, and signatures edited through the ASN.1
// library (a signer's signed attributes replaced, a byte changed).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "asn1/asn1_api.h"
#include "cms/cms_api.h"
#include "cms/tests/chain_fixture.h"

namespace cms_test {

// What GetCmsSignatureAndData gave; everything it handed over is freed
// with the object.
struct SignerRead {
  SignerRead();
  ~SignerRead();
  SignerRead(const SignerRead&) = delete;
  SignerRead& operator=(const SignerRead&) = delete;

  int result = -1;
  CmsSignedData* signed_data = nullptr;
  X509Name* issuer = nullptr;
  uint8_t serial[100] = {};
  uint32_t serial_length = sizeof serial;
  uint8_t key_id[1000] = {};
  uint32_t key_id_length = sizeof key_id;
  LibraryTime* signing_time = nullptr;
  std::vector<uint8_t> signed_bytes;
  uint32_t signed_length = 0;
  uint8_t signature[100] = {};
  uint32_t signature_length = sizeof signature;
  CrlChainNode* certificates = nullptr;
  uint8_t hash[32] = {};
};

struct ReadOptions {
  uint32_t signer = 1;
  const std::vector<uint8_t>* hash = nullptr;  // the caller's hash, or none
  bool want_signed_bytes = true;
  uint32_t signed_capacity = 8192;  // 0: a null buffer (the size query)
  bool want_certificates = true;
};

// `cms` is copied: PEM is decoded in place.
void read_signer(std::vector<uint8_t> cms, const ReadOptions& options, SignerRead& out);

// The GOST R 34.11-94 hash of bytes through the library.
std::vector<uint8_t> hash_of(const std::vector<uint8_t>& bytes);

// Length-prefixed OIDs of the attributes the checks read.
extern const std::vector<uint8_t> kContentTypeOid;
extern const std::vector<uint8_t> kSigningTimeOid;
extern const std::vector<uint8_t> kMessageDigestOid;

// A signature with signer 1's signed attributes replaced by `attributes`
// (each a length-prefixed OID and its values' complete encodings),
// re-encoded as DER.
using Attribute = std::pair<std::vector<uint8_t>, std::vector<std::vector<uint8_t>>>;
std::vector<uint8_t> with_signed_attributes(const std::vector<uint8_t>& cms, const std::vector<Attribute>& attributes);

// Signer 1's signed attributes as they stand.
std::vector<Attribute> signed_attributes_of(const std::vector<uint8_t>& cms);

// The library time's fields, "YYYY-MM-DD hh:mm:ss".
std::string time_text(const LibraryTime* time);

}  // namespace cms_test
