// Signatures with the session key that carry the signer's chain as the
// certificate walk finds it in the trusted certificate files: over a hash,
// a buffer (attached or detached, DER or PEM) and a file.
#include <string>
#include <vector>

#include "base/whole_file.h"
#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_list.h"
#include "cms/chains/chain_loading.h"
#include "cms/chains/chain_walk.h"
#include "cms/cms_api.h"
#include "cms/binding/export_guard.h"
#include "cms/files/file_hash.h"
#include "cms/session/session.h"
#include "cms/signing/session_signing.h"
#include "cms/checking/signed_data_reader.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace {

// Length in bytes of the digests signed here; a hash given by the caller must have exactly this
// length.
constexpr int kDigestLength = 32;

// Lists and a certificate freed on every path.
struct Owned {
  // The loaded trusted certificates, the chain picked for the signature and the decoded signer are
  // three separate allocations. The destructor releases whichever were made, so signer_chain can
  // return at any step without cleaning up. SignerParts borrows the chain pointer, so the Owned
  // object must stay alive until the signature has been assembled.
  CrlChainNode* trusted = nullptr;
  CrlChainNode* chain = nullptr;
  Certificate* signer = nullptr;
  ~Owned() {
    cms::free_chain(chain, cms::kCertificateNode);
    cms::free_chain(trusted, cms::kCertificateNode);
    if (signer != nullptr) CMS_ASN1(FreeCertificate)(signer);
  }
};

// Counts the leading certificate nodes and stops at the first node that is_certificate_node
// rejects. That same test has to end the loop at the null tail, because nothing else here checks
// for it.
int chain_length(const CrlChainNode* chain) {
  int length = 0;
  for (; cms::is_certificate_node(chain); chain = chain->next) ++length;
  return length;
}

// The signer's chain: the walk over the trusted certificates when there are
// any, else the signer's certificate alone; 325 when it is shorter than a
// count above 1 asks.
int signer_chain(const uint8_t* certificate, uint32_t certificate_length, const char* trusted_pattern, int count,
                 const char* log_path, Owned& owned) {
  // An OK result may still leave the list null. That is not an error here: it leads to the branch
  // that embeds the signer's certificate alone.
  int result = cms::load_chain(false, trusted_pattern, &owned.trusted, 1);
  if (result != CMS_OK) return result;
  // The decoder is handed a private copy, so the caller's const bytes are not exposed through a
  // writable pointer.
  std::vector<uint8_t> copy(certificate, certificate + certificate_length);
  // A null certificate counts as a decoding failure even when the call reports success, since the
  // code below uses the signer without another check.
  if (CMS_ASN1(DecodeCertificate)(copy.data(), certificate_length, &owned.signer) != CMS_OK ||
      owned.signer == nullptr)
    return CMS_ERR_DECODE;
  if (owned.trusted != nullptr) {
    // The walk's time is built from null and not from the caller's signingTime, which
    // by_hash_with_trusted_chain uses for the signature itself. A signing time given by the caller
    // therefore does not change which chain is found.
    cms::SigningTime now(nullptr);
    if (now.result() != CMS_OK) return now.result();
    cms::WalkStart start;
    start.time = now.get();
    start.certificate = owned.signer;
    start.trusted = owned.trusted;
    start.log_path = log_path;
    if ((result = cms::walk_chain(start, &owned.chain)) != CMS_OK) return result;
  }
  // Reached with no chain either because no trusted certificates were loaded or because the walk
  // succeeded without giving one. A count of 2 then fails with 325, while a count of 0 or 1 gets a
  // list holding just the signer's certificate.
  if (owned.chain == nullptr) {
    if (count > 1) return cms::kChainTooShort;
    if (cms::copy_certificate_to_list(&owned.chain, owned.signer) == nullptr) return CMS_ERR_NO_MEMORY;
    return CMS_OK;
  }
  // With a chain of two certificates, a count of 3 fails, while 2, 1 or 0 pass. A chain longer
  // than the count is accepted, and the count goes on to assemble_signature with it.
  return count > 1 && chain_length(owned.chain) < count ? cms::kChainTooShort : CMS_OK;
}

// The content of an existing signature (DER or PEM): 316 when it has none.
int existing_content(const uint8_t* existing, uint32_t existing_length, std::vector<uint8_t>& content) {
  // A missing existing signature gives the same error as one without content, because the caller
  // gets here when it has neither a hash nor data to sign.
  if (existing == nullptr || existing_length == 0) return CMS_ERR_NO_CONTENT;
  std::vector<uint8_t> copy(existing, existing + existing_length);
  uint32_t length = 0;
  // The first call passes no output buffer and is made for the content's length alone. For 10
  // bytes of content, length becomes 10, the vector is resized to 10 and the second call fills it.
  int result = GetBufferCmsDataAndInformation(copy.data(), existing_length, nullptr, &length, nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
  if (result != CMS_OK) return result;
  if (length == 0) return CMS_ERR_NO_CONTENT;
  content.resize(length);
  // The working copy is restored before the second call, since the first one had a writable
  // pointer to it. Both calls thus parse the same input.
  copy.assign(existing, existing + existing_length);
  return GetBufferCmsDataAndInformation(copy.data(), existing_length, content.data(), &length, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The common path of the four exports. The digest comes from the first source present: the given
// hash, then the content, then the content of the existing signature. After that the chain is
// settled, the digest is signed with the session key and the parts are assembled into der. When
// both hash and content are given, the hash is what gets signed and the content is just carried
// along.
int by_hash_with_trusted_chain(const LibraryTime* signingTime, const uint8_t* hash, uint32_t hashLength,
                               const uint8_t* content, uint32_t contentLength, const uint8_t* certificate,
                               uint32_t certificateLength, const char* trustedPattern, int count, int* embeddedOut,
                               const uint8_t* existing, uint32_t existingLength, std::vector<uint8_t>& der,
                               const char* logPath) {
  // Cleared before the first check, so each error return below leaves 0 in it.
  if (embeddedOut != nullptr) *embeddedOut = 0;
  const cms::Session& s = cms::session();
  // Checked before any hashing or certificate loading, so a call without a session key fails
  // before that work is done.
  if (s.context == 0 || s.key == 0) return CMS_ERR_NO_SESSION_KEY;
  if (certificate == nullptr || certificateLength == 0) return CMS_ERR_PARAM;
  uint8_t digest[kDigestLength];
  std::vector<uint8_t> extracted;
  int result = CMS_OK;
  if (hash != nullptr) {
    if (hashLength != kDigestLength) return CMS_ERR_PARAM;
  } else if (content != nullptr) {
    int size = kDigestLength;
    if ((result = cms::hash_buffer(content, static_cast<int>(contentLength), digest, &size)) != CMS_OK) return result;
    // From here on hash points into the local digest buffer, which lives until the function
    // returns.
    hash = digest;
  } else {
    // The existing signature's content is signed; the new one stays detached.
    if ((result = existing_content(existing, existingLength, extracted)) != CMS_OK) return result;
    int size = kDigestLength;
    if ((result = cms::hash_buffer(extracted.data(), static_cast<int>(extracted.size()), digest, &size)) != CMS_OK)
      return result;
    hash = digest;
  }
  // Declared before the signer, so it is destroyed after it, and the chain that the signer's parts
  // point to outlives them.
  Owned owned;
  if ((result = signer_chain(certificate, certificateLength, trustedPattern, count, logPath, owned)) != CMS_OK)
    return result;
  cms::SigningTime time(signingTime);
  if (time.result() != CMS_OK) return time.result();
  cms::SessionSigner signer;
  if ((result = cms::sign_with_session(hash, kDigestLength, time.get(), signer)) != CMS_OK) return result;
  cms::SignerParts& p = signer.parts;
  p.content = content;
  // The length is dropped when there is no content. A detached call over a 500-byte buffer arrives
  // with null content and length 500, and the parts then get length 0.
  p.content_length = content == nullptr ? 0 : contentLength;
  p.chain = owned.chain;
  p.count = count;
  p.existing = existing;
  p.existing_length = existingLength;
  return cms::assemble_signature(p, embeddedOut, der);
}

}  // namespace

extern "C" {

// Takes a ready hash, content, or neither, and leaves the choice to by_hash_with_trusted_chain.
// inOutLength is required because the result is returned through deliver; embeddedOut may be null.
int CreateBufferSignaturePkcs7ByHashWithChainByTrusted(const LibraryTime* signingTime, const uint8_t* hash,
                                                       uint32_t hashLength, const uint8_t* content,
                                                       uint32_t contentLength, const uint8_t* certificate,
                                                       uint32_t certificateLength, const char* trustedPattern,
                                                       int count, int* embeddedOut, const uint8_t* existing,
                                                       uint32_t existingLength, uint8_t* out, uint32_t* inOutLength,
                                                       const char* logPath) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (inOutLength == nullptr) return CMS_ERR_PARAM;
  std::vector<uint8_t> der;
  const int result = by_hash_with_trusted_chain(signingTime, hash, hashLength, content, contentLength, certificate,
                                                certificateLength, trustedPattern, count, embeddedOut, existing,
                                                existingLength, der, logPath);
  return result != CMS_OK ? result : cms::deliver(der, out, inOutLength);
}

// Hashes the data here and passes the digest on, so the content argument decides just whether the
// data is embedded: the data pointer for attached, null for detached. Null data is refused, so
// this export does not fall back to the existing signature's content.
int CreateBufferSignaturePkcs7ByBufferWithChainByTrusted(const LibraryTime* signingTime, const uint8_t* data,
                                                         uint32_t length, int attached, const uint8_t* certificate,
                                                         uint32_t certificateLength, const char* trustedPattern,
                                                         int count, int* embeddedOut, const uint8_t* existing,
                                                         uint32_t existingLength, uint8_t* out, uint32_t* inOutLength,
                                                         const char* logPath) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (data == nullptr || inOutLength == nullptr) return CMS_ERR_PARAM;
  uint8_t digest[kDigestLength];
  int size = kDigestLength;
  int result = cms::hash_buffer(data, static_cast<int>(length), digest, &size);
  if (result != CMS_OK) return result;
  std::vector<uint8_t> der;
  result = by_hash_with_trusted_chain(signingTime, digest, kDigestLength, attached != 0 ? data : nullptr, length,
                                      certificate, certificateLength, trustedPattern, count, embeddedOut, existing,
                                      existingLength, der, logPath);
  return result != CMS_OK ? result : cms::deliver(der, out, inOutLength);
}

// Works as the DER export does, except that the existing signature goes through existing_as_der
// and the result leaves through deliver_pem.
int CreatePemBufferSignaturePkcs7ByBufferWithChainByTrusted(const LibraryTime* signingTime, const uint8_t* data,
                                                            uint32_t length, int attached, const uint8_t* certificate,
                                                            uint32_t certificateLength, const char* trustedPattern,
                                                            int count, int* embeddedOut, const uint8_t* existing,
                                                            uint32_t existingLength, uint8_t* out,
                                                            uint32_t* inOutLength, const char* logPath) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  if (data == nullptr || inOutLength == nullptr) return CMS_ERR_PARAM;
  uint8_t digest[kDigestLength];
  int size = kDigestLength;
  int result = cms::hash_buffer(data, static_cast<int>(length), digest, &size);
  if (result != CMS_OK) return result;
  // This vector has to outlive the call below, which is given a pointer into it. An empty result
  // is passed as null, meaning that there is no existing signature.
  const std::vector<uint8_t> existing_der = cms::existing_as_der(existing, existingLength);
  std::vector<uint8_t> der;
  result = by_hash_with_trusted_chain(signingTime, digest, kDigestLength, attached != 0 ? data : nullptr, length,
                                      certificate, certificateLength, trustedPattern, count, embeddedOut,
                                      existing_der.empty() ? nullptr : existing_der.data(),
                                      static_cast<uint32_t>(existing_der.size()), der, logPath);
  return result != CMS_OK ? result : cms::deliver_pem(der, out, inOutLength);
}

int CreateFileSignaturePkcs7ByFileWithChainByTrusted(const LibraryTime* signingTime, const char* dataFile,
                                                     int attached, const uint8_t* certificate,
                                                     uint32_t certificateLength, const char* trustedPattern, int count,
                                                     int* embeddedOut, const char* existingFile, const char* outFile,
                                                     const char* logPath) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  // Cleared here as well as in by_hash_with_trusted_chain, because the path, reading and hashing
  // errors below return before that function is reached.
  if (embeddedOut != nullptr) *embeddedOut = 0;
  if (outFile == nullptr || certificate == nullptr || certificateLength == 0 || dataFile == nullptr)
    return CMS_ERR_PARAM;
  std::wstring data_path, out_path;
  if (!platform::ansi_to_wide(dataFile, data_path, platform::max_path_chars) ||
      !platform::ansi_to_wide(outFile, out_path, platform::max_path_chars))
    return CMS_ERR_PARAM;
  uint8_t digest[kDigestLength];
  std::vector<uint8_t> content;
  int result = CMS_OK;
  // An attached signature needs the file's bytes in memory to embed them. A detached one hashes
  // the file by its path and leaves content empty, so the length passed on is 0.
  if (attached != 0) {
    if ((result = read_whole_file(data_path, content)) != CMS_OK) return result;
    int size = kDigestLength;
    result = cms::hash_buffer(content.data(), static_cast<int>(content.size()), digest, &size);
  } else {
    int size = kDigestLength;
    result = cms::hash_file(data_path, digest, &size);
  }
  // Covers the hashing result of both branches above.
  if (result != CMS_OK) return result;
  std::vector<uint8_t> existing;
  if ((result = cms::read_existing_signature(existingFile, existing)) != CMS_OK) return result;
  // An attached signature of an empty file still carries its (empty) content.
  static const uint8_t kEmpty[1] = {};
  // An empty vector's data pointer may be null, and null content means detached further on. The
  // one-byte array supplies a non-null pointer, while the length passed with it stays 0.
  const uint8_t* carried = attached != 0 ? (content.empty() ? kEmpty : content.data()) : nullptr;
  std::vector<uint8_t> der;
  result = by_hash_with_trusted_chain(signingTime, digest, kDigestLength, carried,
                                      static_cast<uint32_t>(content.size()), certificate, certificateLength,
                                      trustedPattern, count, embeddedOut, existing.empty() ? nullptr : existing.data(),
                                      static_cast<uint32_t>(existing.size()), der, logPath);
  if (result != CMS_OK) return result;
  // The output file is written last, so a failure in any earlier step returns before this function
  // writes to it.
  return write_whole_file(out_path, der.data(), der.size());
}

}  // extern "C"
