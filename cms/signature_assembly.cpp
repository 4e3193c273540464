/*
 * Builds a CMS signature from parts computed elsewhere: it takes a finished hash and signature and
 * does no signing. A new SignedData is created, or an existing one is decoded and its content
 * compared; both then go through fill, which sets the content, embeds certificates from the chain,
 * adds the signer and has wrap encode the result inside a ContentInfo. The first failing code ends
 * the work and passes up. The remaining functions serve callers around that: the signing time, the
 * copy into a caller's buffer and the loading of a signature to extend.
 */
#include "cms/signature_assembly.h"

#include <cstring>
#include <string>

#include "base/whole_file.h"
#include "cms/asn1_binding.h"
#include "cms/cms_result.h"
#include "cms/signed_data_reader.h"
#include "cms/signing_identifiers.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace cms {
namespace {


// Compares the subject and issuer names and does not verify the signature. A name that cannot be
// read counts as not self-signed.
bool self_signed(Certificate* certificate) {
  X509Name* subject = nullptr;
  X509Name* issuer = nullptr;
  return CMS_ASN1(GetCertificateSubject)(certificate, &subject) == CMS_OK &&
         CMS_ASN1(GetCertificateIssuer)(certificate, &issuer) == CMS_OK &&
         CMS_ASN1(CompareX509Names)(subject, issuer) == CMS_OK;
}

// The number of certificates a count asks for: 328 when a negative count
// finds no self-signed certificate in the chain.
int certificates_wanted(CrlChainNode* chain, int count, int* wanted) {
  // A count of zero or more is taken as it stands, without looking at the chain; embedding later
  // stops at the chain's end if the count is larger.
  if (count >= 0) {
    *wanted = count;
    return CMS_OK;
  }
  int length = 0;
  bool anchored = false;
  for (CrlChainNode* node = chain; is_certificate_node(node); node = node->next) {
    ++length;
    // The walk goes on after a self-signed certificate is found, because the length must cover the
    // whole chain. Once one is found, the comparison is skipped for the rest.
    if (!anchored && self_signed(static_cast<Certificate*>(node->object))) anchored = true;
  }
  if (!anchored) return kNoSelfSignedInChain;
  // With three certificates, -1 gives 3 (all), -2 gives 2 (the last one left out) and -5 gives -1,
  // which becomes 0.
  const int relative = count + length + 1;
  *wanted = relative > 0 ? relative : 0;
  return CMS_OK;
}

// Embeds from the front of the chain until the wanted number, the fixed limit, the chain's end or
// a node without an object is reached. Running out early is no error: the count put in is reported
// through embedded.
int embed_certificates(CmsSignedData* sd, CrlChainNode* chain, int wanted, int* embedded) {
  int put = 0;
  for (CrlChainNode* node = chain; is_certificate_node(node) && node->object != nullptr && put < wanted &&
                                   put < kMaxEmbeddedCertificates;
       node = node->next) {
    const std::vector<uint8_t> der = certificate_bytes(static_cast<Certificate*>(node->object));
    if (der.empty()) return CMS_ERR_DECODE;
    const int result =
        CMS_ASN1(AddCmsSignedDataEncodedCertificate)(sd, 1, der.data(), static_cast<uint32_t>(der.size()));
    if (result != CMS_OK) return result;
    ++put;
  }
  if (embedded != nullptr) *embedded = put;
  return CMS_OK;
}

// Fills a new signer entry step by step. The signer's certificate is the first node of the chain,
// which assemble_signature has checked, and the entry names it by issuer and serial number. On
// failure the entry stays in sd, so sd must not be encoded after an error.
int add_signer(CmsSignedData* sd, const SignerParts& p) {
  CmsSignerInfo* si = nullptr;
  int result = CMS_ASN1(AddCmsSignedDataSignerInfo)(sd, &si);
  if (result != CMS_OK) return result;
  result = CMS_ASN1(FillCmsSignerInfoWithSignedAttributes)(si, p.hash, p.hash_length, p.signing_time);
  if (result != CMS_OK) return result;
  if ((result = CMS_ASN1(SetCmsSignerInfoVersion)(si, 1)) != CMS_OK) return result;
  Certificate* certificate = static_cast<Certificate*>(p.chain->object);
  X509Name* issuer = nullptr;
  if ((result = CMS_ASN1(GetCertificateIssuer)(certificate, &issuer)) != CMS_OK) return result;
  std::vector<uint8_t> serial;
  result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCertificateSerialNumber)(certificate, out, size); },
      serial);
  if (result != CMS_OK) return result;
  result = CMS_ASN1(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber)(si, issuer, serial.data(),
                                                                           static_cast<uint32_t>(serial.size()));
  if (result != CMS_OK) return result;
  result = CMS_ASN1(SetCmsSignerInfoDigestAlgorithmOidAndParameters)(si, p.digest_oid, p.digest_parameters,
                                                                     p.digest_parameters_length);
  if (result != CMS_OK) return result;
  result = CMS_ASN1(SetCmsSignerInfoSignatureAlgorithmOidAndParameters)(si, p.signature_oid, p.signature_parameters,
                                                                        p.signature_parameters_length);
  if (result != CMS_OK) return result;
  if ((result = CMS_ASN1(SetCmsSignerInfoSignature)(si, p.signature, p.signature_length)) != CMS_OK) return result;
  RsaAttributes* unsigned_attributes = nullptr;
  // The removal is a best effort: neither a failed lookup nor the result of the removal changes
  // the answer.
  if (CMS_ASN1(GetCmsSignerInfoUnsignedAttributes)(si, &unsigned_attributes) == CMS_OK)
    CMS_ASN1(RemoveRsaAttributes)(unsigned_attributes);
  return CMS_OK;
}

// The content of an existing signature must be the given content, when
// both are there.
int check_existing_content(CmsSignedData* sd, const SignerParts& p) {
  if (p.content == nullptr) return CMS_OK;
  std::vector<uint8_t> content;
  int result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCmsSignedDataContent)(sd, out, size); }, content);
  if (result != CMS_OK) return result;
  // An existing signature without content is detached, so there is nothing to compare and the
  // given content is accepted.
  if (content.empty()) return CMS_OK;
  if (content.size() != p.content_length || std::memcmp(content.data(), p.content, content.size()) != 0)
    return CMS_ERR_DIFFERENT;
  return CMS_OK;
}

// Encodes twice: the SignedData first, then a ContentInfo that carries those bytes under the
// signed-data type.
int wrap(const CmsSignedData* sd, std::vector<uint8_t>& out) {
  std::vector<uint8_t> encoded;
  int result =
      query_bytes([&](uint8_t* o, uint32_t* s) { return CMS_ASN1(EncodeCmsSignedData)(sd, o, s); }, encoded);
  if (result != CMS_OK) return result;
  CmsContentInfo* ci = nullptr;
  if ((result = CMS_ASN1(CreateCmsContentInfo)(&ci)) != CMS_OK) return result;
  result = CMS_ASN1(SetCmsContentInfoTypeOid)(ci, kSignedDataOid);
  // From here errors skip the remaining steps rather than return, so that the ContentInfo is freed
  // on every path.
  if (result == CMS_OK)
    result = CMS_ASN1(SetCmsContentInfoContent)(ci, encoded.data(), static_cast<uint32_t>(encoded.size()));
  if (result == CMS_OK)
    result = query_bytes([&](uint8_t* o, uint32_t* s) { return CMS_ASN1(EncodeCmsContentInfo)(ci, o, s); }, out);
  CMS_ASN1(FreeCmsContentInfo)(ci);
  return result;
}

// The part shared by new and extended signatures. The wanted count is settled before embedding, so
// a chain refused for lack of a self-signed certificate has added none.
int fill(CmsSignedData* sd, const SignerParts& p, int* embedded, std::vector<uint8_t>& out) {
  int result = CMS_ASN1(SetCmsSignedDataContentTypeOid)(sd, kDataOid);
  if (result != CMS_OK) return result;
  result = CMS_ASN1(SetCmsSignedDataContent)(sd, p.content, p.content == nullptr ? 0 : p.content_length);
  if (result != CMS_OK) return result;
  int wanted = 0;
  if ((result = certificates_wanted(p.chain, p.count, &wanted)) != CMS_OK) return result;
  if ((result = embed_certificates(sd, p.chain, wanted, embedded)) != CMS_OK) return result;
  if ((result = add_signer(sd, p)) != CMS_OK) return result;
  return wrap(sd, out);
}

}  // namespace

int assemble_signature(const SignerParts& p, int* embedded, uint8_t* out, uint32_t* size) {
  if (size == nullptr) {
    if (embedded != nullptr) *embedded = 0;
    return CMS_ERR_PARAM;
  }
  std::vector<uint8_t> der;
  // The whole message is built even when the caller is asking just for the size, so a size query
  // can fail with the same codes, and embedded is set by it too.
  const int result = assemble_signature(p, embedded, der);
  return result != CMS_OK ? result : deliver(der, out, size);
}

int assemble_signature(const SignerParts& p, int* embedded, std::vector<uint8_t>& out) {
  if (embedded != nullptr) *embedded = 0;
  // The helpers use these pointers without checking them again, so a new mandatory part needs its
  // test here.
  if (!is_certificate_node(p.chain) || p.chain->object == nullptr || p.hash == nullptr || p.digest_oid == nullptr ||
      p.signature_oid == nullptr || p.signature == nullptr || p.signing_time == nullptr)
    return CMS_ERR_PARAM;
  // An empty existing signature means a new one, which is what read_existing_signature yields for
  // a missing path.
  if (p.existing == nullptr || p.existing_length == 0) {
    CmsSignedData* sd = nullptr;
    int result = CMS_ASN1(CreateCmsSignedData)(&sd);
    if (result != CMS_OK) return result;
    result = CMS_ASN1(SetCmsSignedDataVersion)(sd, 1);
    if (result == CMS_OK)
      result = CMS_ASN1(AddCmsSignedDataDigestAlgorithmOidAndParameters)(sd, p.digest_oid, p.digest_parameters,
                                                                         p.digest_parameters_length);
    // The result is kept, not returned, so that sd is freed whether or not the filling succeeded.
    if (result == CMS_OK) result = fill(sd, p, embedded, out);
    CMS_ASN1(FreeCmsSignedData)(sd);
    return result;
  }
  // The decoders take PEM in place: they get a copy.
  std::vector<uint8_t> existing(p.existing, p.existing + p.existing_length);
  // The reader and the copy it reads from both stay in scope until fill has encoded the result.
  SignedDataReader reader;
  int result = reader.read(existing.data(), static_cast<uint32_t>(existing.size()));
  if (result != CMS_OK) return result;
  if ((result = check_existing_content(reader.signed_data(), p)) != CMS_OK) return result;
  return fill(reader.signed_data(), p, embedded, out);
}

// The current time is fetched when no time is given. An error is kept in result_, since a
// constructor has no return value.
SigningTime::SigningTime(const LibraryTime* given) : given_(given) {
  if (given_ != nullptr) return;
  result_ = CMS_ASN1(CreateLibraryTime)(&now_);
  if (result_ == CMS_OK) result_ = CMS_ASN1(GetCurrentLibTime)(now_);
}

SigningTime::~SigningTime() {
  // Frees the time created here; one that was given stays the caller's.
  if (now_ != nullptr) CMS_ASN1(FreeLibraryTime)(now_);
}

int deliver(const std::vector<uint8_t>& bytes, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return CMS_ERR_PARAM;
  const uint32_t needed = static_cast<uint32_t>(bytes.size());
  if (out == nullptr) {
    *size = needed;
    return CMS_OK;
  }
  // If 1,500 bytes are needed and the caller offers 1,000, nothing is copied, *size becomes 1,500
  // and the call can be repeated with a larger buffer.
  if (*size < needed) {
    *size = needed;
    return CMS_ERR_BUFFER;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (needed != 0) std::memcpy(out, bytes.data(), needed);
  *size = needed;
  return CMS_OK;
}

int read_existing_signature(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // No path is a success with no bytes, so callers can pass the result on without a case of their
  // own.
  if (path == nullptr || path[0] == '\0') return CMS_OK;
  std::wstring wide;
  if (!platform::ansi_to_wide(path, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  return read_whole_file(wide, bytes);
}

}  // namespace cms
