/*
 * Signs the encoded signed attributes of a CMS signer with the session's key and wraps the result
 * around the signer's certificate. The usual path is sign_with_session, which fills a
 * SessionSigner, then assemble_with_certificate on its parts, then delivery as DER or PEM. The
 * parts only borrow their bytes, so the hash, the time and the SessionSigner must live until the
 * assembly is done.
 */
#include "cms/signing/session_signing.h"

#include <algorithm>

#include "cms/binding/asn1_binding.h"
#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"
#include "cms/files/file_hash.h"
#include "cms/session/session.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/signing/signing_identifiers.h"

namespace cms {

int sign_signed_attributes(const uint8_t* hash, uint32_t hash_length, const LibraryTime* signing_time,
                           uint8_t signature[kSignatureLength]) {
  int result = bind_core(nullptr, 0);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> attributes;
  // The attributes are encoded from the hash and the time; the assembly later builds them again
  // from the same two values, and the signature holds only if both encodings agree.
  result = query_bytes(
      [&](uint8_t* out, uint32_t* size) {
        return CMS_ASN1(GetCmsSignedDataToBeSignedPart)(hash, hash_length, signing_time, out, size);
      },
      attributes);
  if (result != CMS_OK) return result;
  uint8_t attribute_hash[32];
  int hash_size = sizeof attribute_hash;
  // What gets signed is the hash of the encoded attributes, not the content hash passed in, which
  // is only one value inside them.
  result = hash_buffer(attributes.data(), static_cast<int>(attributes.size()), attribute_hash, &hash_size);
  if (result != CMS_OK) return result;
  const CoreFunctions& f = core();
  if (f.sign_hash == nullptr) return CMS_ERR_CORE_LEVEL;
  int size = kSignatureLength;
  result = f.sign_hash(session().context, session().key, attribute_hash, hash_size, signature, &size);
  if (result != CMS_OK) return result;
  // X.509 order is the core's 64 bytes back to front: byte 0 changes places with byte 63.
  std::reverse(signature, signature + kSignatureLength);
  return CMS_OK;
}

int sign_with_session(const uint8_t* hash, uint32_t hash_length, const LibraryTime* signing_time,
                      SessionSigner& signer) {
  const int result = sign_signed_attributes(hash, hash_length, signing_time, signer.signature);
  if (result != CMS_OK) return result;
  SignerParts& p = signer.parts;
  p.hash = hash;
  p.hash_length = hash_length;
  p.signing_time = signing_time;
  p.digest_oid = kGost94DigestOid;
  p.digest_parameters = kDerNull;
  p.digest_parameters_length = sizeof kDerNull;
  p.signature_oid = kGost2001SignatureOid;
  // Points into the signer itself, so a copied SessionSigner would still refer to the first one's
  // array.
  p.signature = signer.signature;
  p.signature_length = kSignatureLength;
  return CMS_OK;
}

int assemble_with_certificate(SignerParts parts, const uint8_t* certificate, uint32_t certificate_length, int count,
                              int* embedded, std::vector<uint8_t>& out) {
  if (embedded != nullptr) *embedded = 0;
  if (certificate == nullptr || certificate_length == 0) return CMS_ERR_PARAM;
  CrlChainNode* chain = nullptr;
  // The chain is released on this failure path too, whatever the call left in it.
  if (decode_and_add_certificate(&chain, certificate, certificate_length) == nullptr) {
    free_chain(chain, kCertificateNode);
    return CMS_ERR_DECODE;
  }
  parts.chain = chain;
  parts.count = count;
  const int result = assemble_signature(parts, embedded, out);
  // Only after the assembly, which reads the certificate through parts.chain; the result in `out`
  // is a separate vector.
  free_chain(chain, kCertificateNode);
  return result;
}

std::vector<uint8_t> existing_as_der(const uint8_t* existing, uint32_t length) {
  if (existing == nullptr || length == 0) return {};
  std::vector<uint8_t> der;
  const int result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(DecodePem)(existing, length, out, size); }, der);
  // A failed or empty decode is not an error here: the input is taken to be DER already, and bytes
  // that are neither are left for the assembly to judge.
  if (result == CMS_OK && !der.empty()) return der;
  return std::vector<uint8_t>(existing, existing + length);
}

int deliver_pem(const std::vector<uint8_t>& der, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return CMS_ERR_PARAM;
  return CMS_ASN1(EncodePem)(der.data(), static_cast<uint32_t>(der.size()), "CMS", out, size);
}

}  // namespace cms
