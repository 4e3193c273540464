/*
 * Decides whether a candidate certificate issued a given certificate or CRL, and searches a pool
 * for one that did. Both checks go from names through the right to issue to the signature, and
 * test the validity period last. The two searches share one loop that differs only in the check
 * passed in and in whether an outdated CRL is remembered. The self-signed test is the certificate
 * check with the same certificate on both sides.
 */
#include "cms/chains/issuer_check.h"

#include <vector>

#include "cms/binding/asn1_binding.h"
#include "cms/chains/chain_loading.h"
#include "cms/chains/chain_result.h"
#include "cms/cms_result.h"
#include "cms/binding/library_time.h"
#include "cms/checking/signature_check.h"
#include "cms/checking/signed_data_reader.h"
#include "core/result_codes.h"

namespace cms {
namespace {

// Extension types as length-prefixed identifiers.
const uint8_t kSubjectKeyIdentifier[] = {3, 0x55, 0x1D, 0x0E};   // 2.5.29.14
const uint8_t kKeyUsage[] = {3, 0x55, 0x1D, 0x0F};               // 2.5.29.15
const uint8_t kBasicConstraints[] = {3, 0x55, 0x1D, 0x13};       // 2.5.29.19
const uint8_t kAuthorityKeyIdentifier[] = {3, 0x55, 0x1D, 0x23};  // 2.5.29.35

// keyUsage bits as the ASN.1 library hands them (the BIT STRING's first
// byte in the integer's lowest byte).
constexpr int kKeyCertSign = 0x04;
// KeyUsage bits are numbered from the top of the byte: keyCertSign is bit 5, 0x80 >> 5 = 0x04, and
// cRLSign is bit 6, 0x80 >> 6 = 0x02.
constexpr int kCrlSign = 0x02;

constexpr uint32_t kMaxKeyIdentifier = 200;

// The contents of the certificate's extension: 322 when it has none.
int extension_value(const Certificate* certificate, const uint8_t* type, std::vector<uint8_t>& value) {
  return query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCertificateExtensionValue)(certificate, type, out, size); },
      value);
}

// 0 when the candidate may sign what needs `usage`: 321 when its
// basicConstraints say it is no authority or its keyUsage lacks the bit (or
// either cannot be read); a certificate without them is not asked.
int may_issue(const Certificate* candidate, int usage) {
  std::vector<uint8_t> value;
  int result = extension_value(candidate, kBasicConstraints, value);
  // Only a missing extension is let through. One that is present but unreadable, or a lookup that
  // fails otherwise, counts against the candidate.
  if (result == CMS_OK) {
    uint8_t authority = 0;
    int path_length = -1;
    if (CMS_ASN1(DecodeExtensionBasicConstraints)(value.data(), static_cast<uint32_t>(value.size()), &authority,
                                                  &path_length) != CMS_OK ||
        authority == 0)
      return CMS_ERR_NOT_ISSUER;
  } else if (result != CMS_ERR_NOT_FOUND) {
    return CMS_ERR_NOT_ISSUER;
  }
  result = extension_value(candidate, kKeyUsage, value);
  if (result == CMS_OK) {
    // With bits 0x06 the candidate may sign both certificates and CRLs; with 0x80 alone it may
    // sign neither and gives 321.
    int bits = 0;
    if (CMS_ASN1(DecodeExtensionKeyUsage)(value.data(), static_cast<uint32_t>(value.size()), &bits) != CMS_OK ||
        (bits & usage) == 0)
      return CMS_ERR_NOT_ISSUER;
  } else if (result != CMS_ERR_NOT_FOUND) {
    return CMS_ERR_NOT_ISSUER;
  }
  return CMS_OK;
}

// The same certificate may sit in memory twice, so the encodings are compared when the pointers
// differ. An empty encoding matches nothing, which keeps two failed reads from passing as equal.
bool same_certificate(const Certificate* a, const Certificate* b) {
  if (a == b) return true;
  const std::vector<uint8_t> bytes = certificate_bytes(a);
  return !bytes.empty() && bytes == certificate_bytes(b);
}

// 0 equal, 321 different, or the ASN.1 library's code.
int compare_names(const X509Name* a, const X509Name* b) {
  const int result = CMS_ASN1(CompareX509Names)(a, b);
  return result == CMS_ERR_DIFFERENT ? CMS_ERR_NOT_ISSUER : result;
}

// The key identifier of the CRL's authority key identifier extension;
// false when the CRL has none (or it carries no key identifier).
int crl_authority_key_id(X509Crl* crl, std::vector<uint8_t>& key_id, bool& present) {
  present = false;
  X509Extensions* slot = nullptr;
  int result = CMS_ASN1(GetX509CrlExtensions)(crl, &slot);
  if (result != CMS_OK) return result;
  uint32_t count = 0;
  // A CRL without extensions is no error: the result is 0 with `present` still false, and the
  // caller skips the key identifier comparison.
  if (slot == nullptr || *slot == nullptr || CMS_ASN1(GetX509ExtensionsExtensionsCount)(slot, &count) != CMS_OK)
    return CMS_OK;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t type[64];
    uint32_t type_size = sizeof type;
    int critical = 0;
    std::vector<uint8_t> value;
    result = query_bytes(
        [&](uint8_t* out, uint32_t* size) {
          // Reset inside the lambda so that each call starts from the full buffer size rather than
          // from what an earlier call left there.
          type_size = sizeof type;
          return CMS_ASN1(GetX509ExtensionsExtension)(slot, i, type, &type_size, &critical, out, size);
        },
        value);
    if (result != CMS_OK) return result;
    if (CMS_ASN1(IsOidEquals)(type, kAuthorityKeyIdentifier) != 1) continue;
    key_id.assign(kMaxKeyIdentifier, 0);
    // Null buffers with zero sizes for issuer and serial number: only the key identifier is
    // wanted.
    uint32_t key_id_size = kMaxKeyIdentifier, issuer_size = 0, serial_size = 0;
    result = CMS_ASN1(DecodeExtensionAuthorityKeyIdentifier)(value.data(), static_cast<uint32_t>(value.size()),
                                                             key_id.data(), &key_id_size, nullptr, &issuer_size,
                                                             nullptr, &serial_size);
    if (result != CMS_OK) return result;
    key_id.resize(key_id_size);
    // An empty identifier counts as none, so it is not compared with the candidate's.
    present = key_id_size != 0;
    return CMS_OK;
  }
  return CMS_OK;
}

template <typename Check>
int find_issuer(const CrlChainNode* pool, IssuerFound& issuer, bool crl, Check check) {
  // Cleared first, so a search without any match leaves both certificate and file null.
  issuer = IssuerFound{};
  if (pool == nullptr) return CMS_ERR_NO_ISSUER;
  // Keeps the last near miss in case nobody fits. Candidates giving 321, 2 and 327 return 327 with
  // the third one as issuer, but a later candidate giving 0 still wins over them.
  int remembered = CMS_ERR_NO_ISSUER;
  for (const CrlChainNode* node = pool; node != nullptr; node = node->next) {
    if (!is_certificate_node(node)) continue;
    auto* candidate = static_cast<Certificate*>(node->object);
    const int result = check(candidate);
    if (result == CMS_OK) {
      issuer = IssuerFound{candidate, node->file_name};
      return CMS_OK;
    }
    // A wrong signature or an expired period is found only after names and the right to issue have
    // matched, so such a candidate is worth reporting. A plain mismatch such as 321 is forgotten.
    if (result == CR_ERR_SIGNATURE || result == CMS_ERR_EXPIRED || result == 329 ||
        (crl && result == CMS_ERR_CRL_TIME)) {
      issuer = IssuerFound{candidate, node->file_name};
      remembered = result;
    }
  }
  return remembered;
}

}  // namespace

int check_certificate_time(const LibraryTime* time, const Certificate* certificate) {
  if (certificate == nullptr || time == nullptr) return CMS_ERR_PARAM;
  OwnedTime not_before = new_time();
  OwnedTime not_after = new_time();
  if (!not_before || !not_after) return CMS_ERR_NO_MEMORY;
  int result = CMS_ASN1(GetCertificateValidNotBefore)(certificate, not_before.get());
  if (result == CMS_OK) result = CMS_ASN1(GetCertificateValidNotAfter)(certificate, not_after.get());
  if (result != CMS_OK) return result;
  // Any answer other than 0 counts as outside the period, whether too early or too late.
  return CMS_ASN1(TestTimeValidity)(not_before.get(), time, not_after.get()) == 0 ? CMS_OK : CMS_ERR_EXPIRED;
}

// The time applies to the certificate, not to the candidate. As validity comes last, 327 also says
// that the signature was right.
int check_certificate_by_certificate(const LibraryTime* time, Certificate* certificate, Certificate* candidate) {
  if (certificate == nullptr || candidate == nullptr) return CMS_ERR_PARAM;
  X509Name* issuer = nullptr;
  X509Name* subject = nullptr;
  int result = CMS_ASN1(GetCertificateIssuer)(certificate, &issuer);
  if (result == CMS_OK) result = CMS_ASN1(GetCertificateSubject)(candidate, &subject);
  if (result == CMS_OK) result = compare_names(issuer, subject);
  if (result != CMS_OK) return result;
  // A certificate may always be tried against itself, so a self-signed one without the right to
  // issue can still pass check_self_signed. The encodings are compared only when that right is
  // lacking.
  if (may_issue(candidate, kKeyCertSign) != CMS_OK && !same_certificate(certificate, candidate))
    return CMS_ERR_NOT_ISSUER;
  std::vector<uint8_t> signed_part, signature;
  result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCertificateToBeSignedPart)(certificate, out, size); },
      signed_part);
  if (result == CMS_OK)
    result = query_bytes(
        [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCertificateSignature)(certificate, out, size); },
        signature);
  if (result != CMS_OK) return result;
  result = check_signature_by_certificate(candidate, signed_part.data(), static_cast<uint32_t>(signed_part.size()),
                                          signature.data(), static_cast<uint32_t>(signature.size()), false);
  if (result != CMS_OK) return result;
  return check_certificate_time(time, certificate);
}

// Follows the order of the certificate check, with the key identifiers added; 334 therefore means
// that the candidate did sign the CRL.
int check_crl_by_certificate(const LibraryTime* time, X509Crl* crl, Certificate* candidate) {
  if (crl == nullptr || candidate == nullptr) return CMS_ERR_PARAM;
  X509Name* issuer = nullptr;
  X509Name* subject = nullptr;
  int result = CMS_ASN1(GetX509CrlIssuer)(crl, &issuer);
  if (result == CMS_OK) result = CMS_ASN1(GetCertificateSubject)(candidate, &subject);
  if (result == CMS_OK) result = compare_names(issuer, subject);
  if (result != CMS_OK) return result;

  std::vector<uint8_t> authority_key_id;
  bool has_authority_key_id = false;
  result = crl_authority_key_id(crl, authority_key_id, has_authority_key_id);
  if (result != CMS_OK) return result;
  // Tells apart issuers that share a name but hold different keys. If the CRL names a key and the
  // candidate has no subject key identifier, the lookup's code is returned and the search moves on
  // to the next candidate.
  if (has_authority_key_id) {
    std::vector<uint8_t> value;
    result = extension_value(candidate, kSubjectKeyIdentifier, value);
    if (result != CMS_OK) return result;
    std::vector<uint8_t> subject_key_id(kMaxKeyIdentifier);
    uint32_t size = kMaxKeyIdentifier;
    result = CMS_ASN1(DecodeExtensionSubjectKeyIdentifier)(value.data(), static_cast<uint32_t>(value.size()),
                                                           subject_key_id.data(), &size);
    if (result != CMS_OK) return result;
    subject_key_id.resize(size);
    if (subject_key_id != authority_key_id) return CMS_ERR_NOT_ISSUER;
  }
  // Has no exception like the one for self-signed certificates: whoever signs a CRL needs the
  // cRLSign bit if its keyUsage is present.
  if (may_issue(candidate, kCrlSign) != CMS_OK) return CMS_ERR_NOT_ISSUER;

  std::vector<uint8_t> signed_part, signature;
  result = query_bytes(
      [&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetX509CrlToBeSignedPart)(crl, out, size); }, signed_part);
  if (result == CMS_OK)
    result = query_bytes([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetX509CrlSignature)(crl, out, size); },
                         signature);
  if (result != CMS_OK) return result;
  result = check_signature_by_certificate(candidate, signed_part.data(), static_cast<uint32_t>(signed_part.size()),
                                          signature.data(), static_cast<uint32_t>(signature.size()), false);
  if (result != CMS_OK) return result;
  return check_crl_time(time, crl);
}

int find_certificate_issuer(const LibraryTime* time, Certificate* certificate, const CrlChainNode* pool,
                            IssuerFound& issuer) {
  return find_issuer(pool, issuer, false, [&](Certificate* candidate) {
    return check_certificate_by_certificate(time, certificate, candidate);
  });
}

int find_crl_issuer(const LibraryTime* time, X509Crl* crl, const CrlChainNode* pool, IssuerFound& issuer) {
  return find_issuer(pool, issuer, true,
                     [&](Certificate* candidate) { return check_crl_by_certificate(time, crl, candidate); });
}

// Gives 0 only if issuer and subject agree, the signature fits the certificate's own key and the
// time lies within its validity. An expired root gives 327, so callers that test for 0 do not see
// it as self-signed.
int check_self_signed(const LibraryTime* time, Certificate* certificate) {
  return check_certificate_by_certificate(time, certificate, certificate);
}

}  // namespace cms
