/*
 * Builds the encoded CMS message around a finished signature and hands it to callers under the
 * size-query convention. assemble_signature checks the parts and wraps them in a
 * ChainSignatureParts, whose overrides supply the certificates, the signer's certificate and the
 * attributes to the shared assembly routine. Nothing is signed here, so the hash and signing time
 * must be the very ones the signature was made over. SigningTime settles that time once, and its
 * object must outlive the parts that point to it.
 */
#include "cms/signing/signature_assembly.h"

#include <cstring>
#include <string>

#include "base/whole_file.h"
#include "cms/binding/asn1_binding.h"
#include "cms/cms_result.h"
#include "cms/binding/signer_file_calls.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace cms {
namespace {

// Judged by comparing the two names; a name that cannot be read makes the certificate count as not
// self-signed.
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
  if (count >= 0) {
    *wanted = count;
    return CMS_OK;
  }
  int length = 0;
  bool anchored = false;
  for (CrlChainNode* node = chain; is_certificate_node(node); node = node->next) {
    ++length;
    // Once one is found the name comparisons stop, but the walk goes on because the full length is
    // needed below.
    if (!anchored && self_signed(static_cast<Certificate*>(node->object))) anchored = true;
  }
  if (!anchored) return kNoSelfSignedInChain;
  // Counts back from the whole chain: with 3 certificates, -1 gives 3, -2 gives 2 and -4 gives 0;
  // -5 would give -1 and is raised to 0.
  const int relative = count + length + 1;
  *wanted = relative > 0 ? relative : 0;
  return CMS_OK;
}

// This library's way: the chain's first certificates as the count asks,
// the signer's certificate the chain's first, the three signed attributes
// always, no unsigned attributes.
class ChainSignatureParts : public signer_files::SignedDataParts {
 public:
  // Keeps a reference to the parts and copies only pointers, so the SignerParts and its buffers
  // must outlive this object.
  ChainSignatureParts(const SignerParts& p, int* embedded) : p_(p), embedded_(embedded) {
    content = p.content;
    // Without content the length is forced to 0, so a stray length from the caller has no effect.
    content_length = p.content == nullptr ? 0 : p.content_length;
    digest_oid = p.digest_oid;
    digest_parameters = p.digest_parameters;
    digest_parameters_length = p.digest_parameters_length;
    signature_oid = p.signature_oid;
    signature_parameters = p.signature_parameters;
    signature_parameters_length = p.signature_parameters_length;
    signature = p.signature;
    signature_length = p.signature_length;
    existing = p.existing;
    existing_length = p.existing_length;
  }

  int add_certificates(CmsSignedData* sd) override {
    int wanted = 0;
    int result = certificates_wanted(p_.chain, p_.count, &wanted);
    if (result != CMS_OK) return result;
    int put = 0;
    // Stops at the first node that is no certificate or is empty, at the wanted number, or at the
    // cap of 100, whichever comes first.
    for (CrlChainNode* node = p_.chain; is_certificate_node(node) && node->object != nullptr && put < wanted &&
                                        put < kMaxEmbeddedCertificates;
         node = node->next) {
      const std::vector<uint8_t> der = certificate_bytes(static_cast<Certificate*>(node->object));
      if (der.empty()) return CMS_ERR_DECODE;
      result = CMS_ASN1(AddCmsSignedDataEncodedCertificate)(sd, 1, der.data(), static_cast<uint32_t>(der.size()));
      if (result != CMS_OK) return result;
      ++put;
    }
    // Written only when every certificate went in; on an early return the caller keeps the 0 that
    // assemble_signature stored.
    if (embedded_ != nullptr) *embedded_ = put;
    return CMS_OK;
  }

  // The chain and its first object can be used unchecked, since assemble_signature refuses parts
  // without them.
  int signer_certificate(Certificate** certificate) override {
    *certificate = static_cast<Certificate*>(p_.chain->object);
    return CMS_OK;
  }

  int signed_attributes(CmsSignerInfo* si) override {
    return CMS_ASN1(FillCmsSignerInfoWithSignedAttributes)(si, p_.hash, p_.hash_length, p_.signing_time);
  }

  // A set that cannot be fetched counts as nothing to remove, so this step does not fail the
  // assembly.
  int unsigned_attributes(CmsSignerInfo* si) override {
    RsaAttributes* none = nullptr;
    if (CMS_ASN1(GetCmsSignerInfoUnsignedAttributes)(si, &none) == CMS_OK) CMS_ASN1(RemoveRsaAttributes)(none);
    return CMS_OK;
  }

 private:
  const SignerParts& p_;
  int* embedded_;
};

}  // namespace

int assemble_signature(const SignerParts& p, int* embedded, uint8_t* out, uint32_t* size) {
  if (size == nullptr) {
    // The vector overload, which otherwise does this reset, is not reached on this path.
    if (embedded != nullptr) *embedded = 0;
    return CMS_ERR_PARAM;
  }
  std::vector<uint8_t> der;
  const int result = assemble_signature(p, embedded, der);
  return result != CMS_OK ? result : deliver(der, out, size);
}

int assemble_signature(const SignerParts& p, int* embedded, std::vector<uint8_t>& out) {
  if (embedded != nullptr) *embedded = 0;
  // These are the parts used without a further test; content, algorithm parameters and an existing
  // signature may be missing.
  if (!is_certificate_node(p.chain) || p.chain->object == nullptr || p.hash == nullptr || p.digest_oid == nullptr ||
      p.signature_oid == nullptr || p.signature == nullptr || p.signing_time == nullptr)
    return CMS_ERR_PARAM;
  ChainSignatureParts parts(p, embedded);
  return signer_files::assemble_signed_data(signer_file_calls(), assembly_calls(), parts, out);
}

// A given time is only borrowed and leaves the result at 0. Otherwise callers must check result()
// before get(), as creating or reading the clock can fail.
SigningTime::SigningTime(const LibraryTime* given) : given_(given) {
  if (given_ != nullptr) return;
  result_ = CMS_ASN1(CreateLibraryTime)(&now_);
  if (result_ == CMS_OK) result_ = CMS_ASN1(GetCurrentLibTime)(now_);
}

// Frees only the time made here, including one whose clock reading failed; the caller's own is
// left alone.
SigningTime::~SigningTime() {
  if (now_ != nullptr) CMS_ASN1(FreeLibraryTime)(now_);
}

// For 1500 bytes, a null `out` stores 1500 and succeeds, while a 1000-byte buffer also stores 1500
// but returns CMS_ERR_BUFFER with nothing copied.
int deliver(const std::vector<uint8_t>& bytes, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return CMS_ERR_PARAM;
  const uint32_t needed = static_cast<uint32_t>(bytes.size());
  if (out == nullptr) {
    *size = needed;
    return CMS_OK;
  }
  if (*size < needed) {
    *size = needed;
    return CMS_ERR_BUFFER;
  }
  if (needed != 0) std::memcpy(out, bytes.data(), needed);
  *size = needed;
  return CMS_OK;
}

int read_existing_signature(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // No name is a success with an empty vector, which callers turn into a new signature.
  if (path == nullptr || path[0] == '\0') return CMS_OK;
  std::wstring wide;
  if (!platform::ansi_to_wide(path, wide, platform::max_path_chars)) return CMS_ERR_PARAM;
  return read_whole_file(wide, bytes);
}

}  // namespace cms
