// Exports that make CMS signatures: assembly around a signature made
// elsewhere, signatures with the session key over a hash, a buffer or a
// file with the signer's certificate, in DER or PEM, and the plain
// signature of the encrypted-message builds of the core.
#include <algorithm>
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "cms/binding/asn1_binding.h"
#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/binding/export_guard.h"
#include "cms/files/file_hash.h"
#include "cms/session/session.h"
#include "cms/signing/session_signing.h"
#include "cms/checking/signed_data_reader.h"
#include "cms/signing/signing_identifiers.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

constexpr int kDigestLength = 32;
constexpr int kPlainSignatureLevel = 74;

// Copies pointers, not bytes, so the caller's buffers must stay alive through the assembly. The
// chain and the count keep their defaults and must be set afterwards: assembly refuses parts
// without a chain.
cms::SignerParts parts_of(const uint8_t* content, uint32_t contentLength, const uint8_t* hash, uint32_t hashLength,
                          const LibraryTime* signingTime, const uint8_t* digestOid, const uint8_t* digestParameters,
                          uint32_t digestParametersLength, const uint8_t* signatureOid,
                          const uint8_t* signatureParameters, uint32_t signatureParametersLength,
                          const uint8_t* signature, uint32_t signatureLength, const uint8_t* existing,
                          uint32_t existingLength) {
  cms::SignerParts p;
  p.content = content;
  p.content_length = contentLength;
  p.hash = hash;
  p.hash_length = hashLength;
  p.signing_time = signingTime;
  p.digest_oid = digestOid;
  p.digest_parameters = digestParameters;
  p.digest_parameters_length = digestParametersLength;
  p.signature_oid = signatureOid;
  p.signature_parameters = signatureParameters;
  p.signature_parameters_length = signatureParametersLength;
  p.signature = signature;
  p.signature_length = signatureLength;
  p.existing = existing;
  p.existing_length = existingLength;
  return p;
}

// The detached signature with the session key over `hash`, as DER.
int signature_by_hash(const LibraryTime* signingTime, const uint8_t* hash, uint32_t hashLength,
                      const uint8_t* certificate, uint32_t certificateLength, const uint8_t* existing,
                      uint32_t existingLength, std::vector<uint8_t>& der) {
  // Tested before anything is signed. A certificate of length 0 gets past this line and is refused
  // by assemble_with_certificate, after the key has been used.
  if (hash == nullptr || certificate == nullptr) return CMS_ERR_PARAM;
  // One time object serves both the signing and the assembly. The time is part of the signed
  // bytes, so taking "now" a second time for the assembly could put a different value in the
  // message and the signature would no longer match.
  cms::SigningTime time(signingTime);
  if (time.result() != CMS_OK) return time.result();
  cms::SessionSigner signer;
  // Leaves the content null, which is what makes the result detached, and leaves the existing
  // signature for the lines below.
  int result = cms::sign_with_session(hash, hashLength, time.get(), signer);
  if (result != CMS_OK) return result;
  signer.parts.existing = existing;
  signer.parts.existing_length = existingLength;
  // The count of 1 embeds the signer's certificate; the number embedded is not reported to these
  // callers, hence the null.
  return cms::assemble_with_certificate(signer.parts, certificate, certificateLength, 1, nullptr, der);
}

// The size goes in as the capacity of `digest` and what comes back is dropped: callers go on with
// 32 bytes.
int hash_of(const uint8_t* data, uint32_t length, uint8_t digest[kDigestLength]) {
  int size = kDigestLength;
  return cms::hash_buffer(data, static_cast<int>(length), digest, &size);
}

// The signature carrying the signer's one certificate (embed 1) or none
// (embed 0).
int sign_with_certificate(const uint8_t* content, uint32_t contentLength, const uint8_t* hash, uint32_t hashLength,
                          const LibraryTime* signingTime, const uint8_t* digestOid, const uint8_t* digestParameters,
                          uint32_t digestParametersLength, const uint8_t* certificate, uint32_t certificateLength,
                          int embed, int* embeddedOut, const uint8_t* signatureOid,
                          const uint8_t* signatureParameters, uint32_t signatureParametersLength,
                          const uint8_t* signature, uint32_t signatureLength, const uint8_t* existing,
                          uint32_t existingLength, uint8_t* out, uint32_t* inOutLength) {
  // Set at once, so that a failure to get the time also reports no certificates.
  if (embeddedOut != nullptr) *embeddedOut = 0;
  // Declared before the parts because they keep a pointer to its time; it has to live until the
  // assembly returns.
  cms::SigningTime time(signingTime);
  if (time.result() != CMS_OK) return time.result();
  const cms::SignerParts p = parts_of(content, contentLength, hash, hashLength, time.get(), digestOid,
                                      digestParameters, digestParametersLength, signatureOid, signatureParameters,
                                      signatureParametersLength, signature, signatureLength, existing, existingLength);
  // Checked before the assembly, so a call that could not be answered does no decoding or
  // encoding.
  if (inOutLength == nullptr) return CMS_ERR_PARAM;
  std::vector<uint8_t> der;
  // The certificate is needed even when `embed` is 0: it still becomes the one-node chain from
  // which the signer's certificate is taken, and only the embedding loop, asked for 0, puts
  // nothing in.
  const int result = cms::assemble_with_certificate(p, certificate, certificateLength, embed, embeddedOut, der);
  return result != CMS_OK ? result : cms::deliver(der, out, inOutLength);
}

}  // namespace

extern "C" {

// Takes a ready chain with the signer's certificate first and a count that may be negative: -1
// over a chain of 3 that has a self-signed certificate embeds all 3. The chain stays the caller's
// and is not freed here. The signature must already cover the signed attributes for this hash and
// time, in X.509 byte order.
int CreateCmsFileSignatureWithChain(const uint8_t* content, uint32_t contentLength, const uint8_t* hash,
                                    uint32_t hashLength, const LibraryTime* signingTime, const uint8_t* digestOid,
                                    const uint8_t* digestParameters, uint32_t digestParametersLength,
                                    CrlChainNode* chain, int count, int* embeddedOut, const uint8_t* signatureOid,
                                    const uint8_t* signatureParameters, uint32_t signatureParametersLength,
                                    const uint8_t* signature, uint32_t signatureLength, const uint8_t* existing,
                                    uint32_t existingLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // A null time means "now", taken at this call. As the signature was made beforehand over
  // attributes that contain a time, it matches only when that same time is passed in.
  cms::SigningTime time(signingTime);
  if (time.result() != CMS_OK) return time.result();
  cms::SignerParts p = parts_of(content, contentLength, hash, hashLength, time.get(), digestOid, digestParameters,
                                digestParametersLength, signatureOid, signatureParameters, signatureParametersLength,
                                signature, signatureLength, existing, existingLength);
  p.chain = chain;
  p.count = count;
  // A null length pointer is caught inside, where the embedded count is set to 0 as well.
  return cms::assemble_signature(p, embeddedOut, out, inOutLength);
}

// The chain is made from the single certificate given, as DER or PEM, and that certificate is
// always asked for, whatever the caller passes as `count`.
int CreateCmsFileSignature(const uint8_t* content, uint32_t contentLength, const uint8_t* hash, uint32_t hashLength,
                           const LibraryTime* signingTime, const uint8_t* digestOid, const uint8_t* digestParameters,
                           uint32_t digestParametersLength, const uint8_t* certificate, uint32_t certificateLength,
                           int count, int* embeddedOut, const uint8_t* signatureOid,
                           const uint8_t* signatureParameters, uint32_t signatureParametersLength,
                           const uint8_t* signature, uint32_t signatureLength, const uint8_t* existing,
                           uint32_t existingLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  (void)count;  // the one certificate, or none
  return sign_with_certificate(content, contentLength, hash, hashLength, signingTime, digestOid, digestParameters,
                               digestParametersLength, certificate, certificateLength, 1, embeddedOut,
                               signatureOid, signatureParameters, signatureParametersLength, signature,
                               signatureLength, existing, existingLength, out, inOutLength);
}

// Differs from CreateCmsFileSignature only in the 0 passed for `embed`. The certificate must still
// be given and must decode, since the signer's entry is made from it; on success the embedded
// count is 0.
int CreateCmsFileSignatureWithoutCert(const uint8_t* content, uint32_t contentLength, const uint8_t* hash,
                                      uint32_t hashLength, const LibraryTime* signingTime, const uint8_t* digestOid,
                                      const uint8_t* digestParameters, uint32_t digestParametersLength,
                                      const uint8_t* certificate, uint32_t certificateLength, int count,
                                      int* embeddedOut, const uint8_t* signatureOid,
                                      const uint8_t* signatureParameters, uint32_t signatureParametersLength,
                                      const uint8_t* signature, uint32_t signatureLength, const uint8_t* existing,
                                      uint32_t existingLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  (void)count;  // the one certificate, or none
  return sign_with_certificate(content, contentLength, hash, hashLength, signingTime, digestOid, digestParameters,
                               digestParametersLength, certificate, certificateLength, 0, embeddedOut,
                               signatureOid, signatureParameters, signatureParametersLength, signature,
                               signatureLength, existing, existingLength, out, inOutLength);
}

// Each call signs afresh, a size query included, and a null time is taken anew each time. The
// bytes from the second call are therefore not the ones whose length the first call reported.
int CreateBufferSignatureByHash(const LibraryTime* signingTime, const uint8_t* hash, uint32_t hashLength,
                                const uint8_t* certificate, uint32_t certificateLength, const uint8_t* existing,
                                uint32_t existingLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // Checked first, so the session key is not used for a result that could not be delivered.
  if (inOutLength == nullptr) return CMS_ERR_PARAM;
  std::vector<uint8_t> der;
  const int result = signature_by_hash(signingTime, hash, hashLength, certificate, certificateLength, existing,
                                       existingLength, der);
  return result != CMS_OK ? result : cms::deliver(der, out, inOutLength);
}

// Hashes the data and goes on as CreateBufferSignatureByHash does. The data itself is not put in
// the message, so whoever checks the signature needs it separately.
int CreateBufferSignaturePkcs7ByBuffer(const LibraryTime* signingTime, const uint8_t* data, uint32_t length,
                                       const uint8_t* certificate, uint32_t certificateLength, const uint8_t* existing,
                                       uint32_t existingLength, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (data == nullptr || inOutLength == nullptr) return CMS_ERR_PARAM;
  // The parts refer to this array instead of copying it; it stays valid because signature_by_hash
  // finishes the assembly before returning.
  uint8_t digest[kDigestLength];
  int result = hash_of(data, length, digest);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> der;
  result = signature_by_hash(signingTime, digest, kDigestLength, certificate, certificateLength, existing,
                             existingLength, der);
  return result != CMS_OK ? result : cms::deliver(der, out, inOutLength);
}

// The PEM form of CreateBufferSignaturePkcs7ByBuffer: the existing signature may come as PEM or
// DER, and the result leaves as PEM under the label "CMS".
int CreatePemBufferSignaturePkcs7ByBuffer(const LibraryTime* signingTime, const uint8_t* data, uint32_t length,
                                          const uint8_t* certificate, uint32_t certificateLength,
                                          const uint8_t* existing, uint32_t existingLength, uint8_t* out,
                                          uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (data == nullptr || inOutLength == nullptr) return CMS_ERR_PARAM;
  uint8_t digest[kDigestLength];
  int result = hash_of(data, length, digest);
  if (result != CMS_OK) return result;
  // Kept in a named local because the signer's parts point into it until signature_by_hash
  // returns.
  const std::vector<uint8_t> existing_der = cms::existing_as_der(existing, existingLength);
  std::vector<uint8_t> der;
  // With no existing signature the vector is empty and a null goes in, which starts a new message
  // instead of adding a signer to one.
  result = signature_by_hash(signingTime, digest, kDigestLength, certificate, certificateLength,
                             existing_der.empty() ? nullptr : existing_der.data(),
                             static_cast<uint32_t>(existing_der.size()), der);
  // The length the caller gives and gets back is that of the PEM text, not of the shorter DER.
  return result != CMS_OK ? result : cms::deliver_pem(der, out, inOutLength);
}

// The data file is hashed and not stored in the signature. An existing signature file is passed on
// just as it was read, without the PEM decoding of CreatePemBufferSignaturePkcs7ByBuffer.
int CreateFileSignaturePkcs7ByFile(const LibraryTime* signingTime, const char* dataFile, const uint8_t* certificate,
                                   uint32_t certificateLength, const char* existingFile, const char* outFile) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (dataFile == nullptr || outFile == nullptr) return CMS_ERR_PARAM;
  std::wstring data_path, out_path;
  // Both names are converted before any work, so an output name that does not convert fails before
  // the data is hashed or signed.
  if (!platform::ansi_to_wide(dataFile, data_path, platform::max_path_chars) ||
      !platform::ansi_to_wide(outFile, out_path, platform::max_path_chars))
    return CMS_ERR_PARAM;
  uint8_t digest[kDigestLength];
  int size = kDigestLength;
  int result = cms::hash_file(data_path, digest, &size);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> existing;
  // The old signature is wholly in memory before the output is written, so `existingFile` and
  // `outFile` may name the same file, which then gains a signer. A null or empty name leaves the
  // vector empty.
  if ((result = cms::read_existing_signature(existingFile, existing)) != CMS_OK) return result;
  std::vector<uint8_t> der;
  result = signature_by_hash(signingTime, digest, kDigestLength, certificate, certificateLength,
                             existing.empty() ? nullptr : existing.data(), static_cast<uint32_t>(existing.size()),
                             der);
  // Leaving here keeps the output file untouched when signing or assembly fails.
  if (result != CMS_OK) return result;
  return write_whole_file(out_path, der.data(), der.size());
}

// The plain form: the signature is made over the data's digest itself, with no signed attributes,
// no signing time and no certificate. The signer is known only by the session's public key.
// Because the message is built here step by step and not by assemble_signature, its parts must be
// kept consistent by hand.
int CreateCmsSignature(int attached, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* inOutLength) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (data == nullptr || inOutLength == nullptr) return CMS_ERR_PARAM;
  // Asks for a level, where the other signing paths bind with 0, so this export can fail on a core
  // that serves them.
  int result = cms::bind_core(nullptr, kPlainSignatureLevel);
  if (result != CMS_OK) return result;
  const cms::Session& s = cms::session();
  uint8_t public_key[64];
  // Read before signing; without the key there would be nothing to name the signer by, and a
  // session lacking one fails here.
  if ((result = cms::session_public_key(s.context, s.key, public_key)) != CMS_OK) return result;
  uint8_t digest[kDigestLength];
  int digest_size = kDigestLength;
  result = cms::hash_buffer(data, static_cast<int>(length), digest, &digest_size);
  if (result != CMS_OK) return result;
  // The next call passes a fixed 32, so a digest of another length has to be stopped first.
  if (digest_size != kDigestLength) return cms::kWrongDigestLength;
  const cms::CoreFunctions& f = cms::core();
  uint8_t signature[cms::kSignatureLength];
  int signature_size = sizeof signature;
  if ((result = f.sign_hash(s.context, s.key, digest, kDigestLength, signature, &signature_size)) != CMS_OK)
    return result;
  // Same turn into X.509 byte order as in sign_signed_attributes; it must come before the bytes
  // are set in the signer info.
  std::reverse(signature, signature + sizeof signature);

  CmsSignedData* sd = nullptr;
  if ((result = CMS_ASN1(CreateCmsSignedData)(&sd)) != CMS_OK) return result;
  CmsSignerInfo* si = nullptr;
  // From here each step runs only if those before it succeeded, and the first error is kept. There
  // is no early return until `sd` has been freed.
  result = CMS_ASN1(SetCmsSignedDataVersion)(sd, 1);
  if (result == CMS_OK)
    result = CMS_ASN1(AddCmsSignedDataDigestAlgorithmOidAndParameters)(sd, cms::kGost94DigestOid, cms::kDerNull,
                                                                       sizeof cms::kDerNull);
  // The content type is set for a detached signature too; only the content itself is left out.
  if (result == CMS_OK) result = CMS_ASN1(SetCmsSignedDataContentTypeOid)(sd, cms::kDataOid);
  // Whether the data is carried does not affect the signature, which covers the digest alone, so
  // both forms verify against the same bytes.
  if (result == CMS_OK && attached != 0) result = CMS_ASN1(SetCmsSignedDataContent)(sd, data, length);
  // `si` is an entry inside `sd`: it is not freed on its own and must not be used once `sd` is
  // gone.
  if (result == CMS_OK) result = CMS_ASN1(AddCmsSignedDataSignerInfo)(sd, &si);
  if (result == CMS_OK) result = CMS_ASN1(SetCmsSignerInfoVersion)(si, 1);
  // The identifier is the whole 64-byte public key, not a hash of it, so a reader can take the key
  // straight from the message.
  if (result == CMS_OK) result = CMS_ASN1(SetCmsSignerInfoSignerSubjectKeyIdentifier)(si, public_key, 64);
  if (result == CMS_OK)
    result = CMS_ASN1(SetCmsSignerInfoDigestAlgorithmOidAndParameters)(si, cms::kGost94DigestOid, cms::kDerNull,
                                                                       sizeof cms::kDerNull);
  // The signature algorithm goes in without parameters, while the digest algorithm above carries
  // an explicit DER NULL.
  if (result == CMS_OK)
    result = CMS_ASN1(SetCmsSignerInfoSignatureAlgorithmOidAndParameters)(si, cms::kGost2001SignatureOid, nullptr, 0);
  if (result == CMS_OK) result = CMS_ASN1(SetCmsSignerInfoSignature)(si, signature, sizeof signature);
  std::vector<uint8_t> encoded;
  // Encoded into its own vector while `sd` still exists; the outer wrapper below works from these
  // bytes.
  if (result == CMS_OK)
    result = cms::query_bytes([&](uint8_t* o, uint32_t* sz) { return CMS_ASN1(EncodeCmsSignedData)(sd, o, sz); },
                              encoded);
  // Reached on success and failure alike, which is why the result is tested only afterwards.
  CMS_ASN1(FreeCmsSignedData)(sd);
  if (result != CMS_OK) return result;
  CmsContentInfo* ci = nullptr;
  // Nothing is held at this point, so a failed creation can return directly.
  if ((result = CMS_ASN1(CreateCmsContentInfo)(&ci)) != CMS_OK) return result;
  result = CMS_ASN1(SetCmsContentInfoTypeOid)(ci, cms::kSignedDataOid);
  // The encoded SignedData becomes the content of the outer ContentInfo, whose type, set just
  // before, tells a reader what it holds.
  if (result == CMS_OK)
    result = CMS_ASN1(SetCmsContentInfoContent)(ci, encoded.data(), static_cast<uint32_t>(encoded.size()));
  // The caller's buffer and length go straight to the encoder, so its answer to a size query or a
  // short buffer is what the caller sees.
  if (result == CMS_OK) result = CMS_ASN1(EncodeCmsContentInfo)(ci, out, inOutLength);
  // Freed before returning, whichever step set the result.
  CMS_ASN1(FreeCmsContentInfo)(ci);
  return result;
}

}  // extern "C"
