// Exports of a certificate's key identifiers: the subject key identifier
// (RFC 5280 method 1, SHA-1 of the public key bits), the suite's own key
// identifier extension, the authority key identifier read, matched and set,
// and the CRL distribution point of one URI.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/authority_key_identifier.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/engine/size_query.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/hash/sha1.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/oid_tables.h"
#include "platform/codepage.h"

namespace {

using asn1::tbs_certificate_of;

// Working limits.
constexpr uint32_t kValueBuffer = 1024;      // an extension value read
// An issuer element larger than this cannot be read by GetCertificateAuthorityKeyIdentifier2,
// which allocates the buffer on the heap.
constexpr uint32_t kIssuerBuffer = 2048;     // an issuer read from an authority key identifier
constexpr uint32_t kPublicKeyBuffer = 512;   // the public key hashed into an identifier
constexpr uint32_t kKeyIdToMatch = 32;       // a subject key identifier matched
constexpr uint32_t kSerialToMatch = 64;      // a serial number matched
// Bounds both the UTF-8 text and its encoded value, in bytes and not in characters.
constexpr std::size_t kKeyIdentifierText = 138;  // the suite's key identifier in UTF-8
constexpr uint32_t kDistributionPointBuffer = 2048;

// Null means there is no body to hold extensions; a slot that holds null is a certificate with an
// empty list, to which an extension can still be added.
Asn1List** extensions_slot(const Certificate* certificate) {
  void** tbs = tbs_certificate_of(certificate);
  return tbs == nullptr ? nullptr : reinterpret_cast<Asn1List**>(&tbs[asn1::kTbsExtensions]);
}

// Turns dotted text into the prefixed form that the extension list functions take. Used as a
// temporary, it lives until the end of the full expression, long enough for the lookup in
// extension_value.
struct Type {
  uint8_t oid[asn1::kPrefixedOidCapacity];
  explicit Type(const char* dotted) { asn1::prefixed_oid_from_text(dotted, oid); }
};

// The extension's value: 322 when absent, `too_long` over the limit.
int extension_value(const Certificate* certificate, const char* type, uint32_t limit, int too_long,
                    const Asn1ScalarValue** value) {
  Asn1List** slot = extensions_slot(certificate);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  *value = asn1::find_extension_value(slot, Type(type).oid);
  if (*value == nullptr) return ASN1_ERR_NOT_FOUND;
  // The limit is inclusive: with 1024, a value of 1024 bytes passes and one of 1025 gives
  // too_long. The value is set in both cases and still belongs to the certificate, so callers must
  // not free it.
  return (*value)->length > limit ? too_long : ASN1_OK;
}

// Replaces every extension of the type with one, non-critical.
int replace_extension(Certificate* certificate, const char* type, const std::vector<uint8_t>& value) {
  Asn1List** slot = extensions_slot(certificate);
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  const Type oid(type);
  // Removing first clears duplicates too, leaving a single extension of the type after the add. As
  // the old one is gone from here on, callers finish encoding the new value before they call.
  asn1::remove_extensions_of_type(slot, oid.oid);
  return asn1::add_extension(slot, oid.oid, false, value.data(), static_cast<uint32_t>(value.size()));
}

// Matches the serial first and the name only if it agrees. The issuer compared is the one written
// in this certificate, that is, who issued it, and not its subject.
int compare_by_serial_and_issuer(const Certificate* certificate, const X509Name* issuer, const uint8_t* serial,
                                 uint32_t serial_length) {
  uint8_t own_serial[kSerialToMatch];
  uint32_t own_size = sizeof own_serial;
  int result = GetCertificateSerialNumber(certificate, own_serial, &own_size);
  // The buffer is this function's own, so the caller is told the serial is over 64 bytes and not
  // that its buffer is short.
  if (result == ASN1_ERR_BUFFER) return ASN1_ERR_TOO_LONG;
  if (result != ASN1_OK) return result;
  // The lengths must agree before the bytes are compared. The match is on the encoded content, so
  // 01 and 00 01 count as different serials.
  if (own_size != serial_length || std::memcmp(own_serial, serial, own_size) != 0) return ASN1_ERR_DIFFERENT;
  void** tbs = tbs_certificate_of(certificate);
  // The body was already found by the serial getter above, so tbs is not null here.
  const Asn1List* own_issuer = asn1::rdn_sequence_of(static_cast<const Asn1ChoiceValue*>(tbs[asn1::kTbsIssuer]));
  if (own_issuer == nullptr) return ASN1_ERR_ABSENT;
  return CompareX509Names(issuer, own_issuer);
}

}  // namespace

extern "C" {

int GetCertificateSubjectKeyIdentifier(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  const Asn1ScalarValue* value = nullptr;
  // A value over the working buffer answers 1, as the buffer's own failure.
  const int result =
      extension_value(certificate, asn1::kOidSubjectKeyIdentifier, kValueBuffer, ASN1_ERR_NO_MEMORY, &value);
  if (result != ASN1_OK) return result;
  // The extension's value is itself DER, so it is decoded once more to get at the identifier's
  // bytes. Size and buffer errors for the caller's out come from this call.
  return DecodeExtensionSubjectKeyIdentifier(value->bytes, value->length, out, size);
}

// Derives the identifier from the public key now in the certificate, so the key must be set first,
// and this must be called again when the key changes.
int SetCertificateSubjectKeyIdentifier(Certificate* certificate) {
  uint8_t key[kPublicKeyBuffer];
  uint32_t key_size = sizeof key;
  int result = GetCertificatePublicKey(certificate, key, &key_size);
  // A key of more than 512 bytes ends here. The short buffer is a local one, so the code is
  // changed to one that makes sense to the caller.
  if (result == ASN1_ERR_BUFFER) return ASN1_ERR_TOO_LONG;
  if (result != ASN1_OK) return result;
  uint8_t digest[asn1::kSha1Size];
  asn1::sha1_digest(key, key_size, digest);
  try {
    std::vector<uint8_t> value;
    // A SHA-1 digest has 20 bytes, and as a DER OCTET STRING it takes 22 (04 14 and the digest),
    // which fits in the 32 given.
    result = asn1::encode_growing(
        [&](uint8_t* o, uint32_t* s) { return EncodeExtensionSubjectKeyIdentifier(digest, sizeof digest, o, s); },
        32, &value);
    if (result != ASN1_OK) return result;
    return replace_extension(certificate, asn1::kOidSubjectKeyIdentifier, value);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Takes the text in code page 1251 and stores it as UTF-8, going through wide characters.
int SetCertificateTorvexKeyIdentifier(Certificate* certificate, const char* keyIdentifier) {
  if (keyIdentifier == nullptr) return ASN1_ERR_PARAM;
  // Tested before the text is converted, so a certificate without a body gives this answer even
  // when the text is also too long.
  if (extensions_slot(certificate) == nullptr) return ASN1_ERR_ABSENT;
  try {
    const std::string utf8 = platform::from_wide(
        platform::to_wide(std::string(keyIdentifier), platform::CodePage::cp1251), platform::CodePage::utf8);
    // A Cyrillic letter is one byte in code page 1251 but two in UTF-8: 69 of them make 138 bytes
    // and pass, 70 make 140 and are refused.
    if (utf8.size() > kKeyIdentifierText) return ASN1_ERR_TOO_LONG;
    std::vector<uint8_t> value;
    const int result = asn1::encode_growing(
        [&](uint8_t* o, uint32_t* s) {
          return EncodeExtensionTorvexKeyIdentifier(reinterpret_cast<const uint8_t*>(utf8.data()),
                                                    static_cast<uint32_t>(utf8.size()), o, s);
        },
        kKeyIdentifierText, &value);
    // The encoded value is held to the same 138 bytes as the text, so whatever the encoding adds
    // comes out of the room for the text. Both a full buffer and an oversized result mean the same
    // to the caller.
    if (result == ASN1_ERR_BUFFER || (result == ASN1_OK && value.size() > kKeyIdentifierText))
      return ASN1_ERR_TOO_LONG;
    if (result != ASN1_OK) return result;
    return replace_extension(certificate, asn1::kOidKeyIdentifierExtension, value);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Tells whether this certificate is the issuer that an authority key identifier points to. A key
// identifier decides alone, and issuer and serial are then ignored. OK means a match and
// ASN1_ERR_DIFFERENT a mismatch; other codes mean that no comparison could be made, for example
// because the certificate has no subject key identifier.
int IsCertificateCorrespondToAuthKeyIdent(const Certificate* certificate, const uint8_t* keyId,
                                          uint32_t keyIdLength, const X509Name* issuer, const uint8_t* serial,
                                          uint32_t serialLength) {
  // Without a key identifier both the issuer and the serial are needed.
  if (keyId == nullptr && (issuer == nullptr || serial == nullptr)) return ASN1_ERR_PARAM;
  if (keyId == nullptr) return compare_by_serial_and_issuer(certificate, issuer, serial, serialLength);
  uint8_t own[kKeyIdToMatch];
  uint32_t own_size = sizeof own;
  const int result = GetCertificateSubjectKeyIdentifier(certificate, own, &own_size);
  // An identifier of more than 32 bytes is reported as too long and not as different, even if
  // keyIdLength alone would rule out a match.
  if (result == ASN1_ERR_BUFFER) return ASN1_ERR_TOO_LONG;
  if (result != ASN1_OK) return result;
  return own_size == keyIdLength && std::memcmp(own, keyId, own_size) == 0 ? ASN1_OK : ASN1_ERR_DIFFERENT;
}

// Finds the extension and leaves its parts to the decoder. The issuer comes back as an encoded
// element, not a name; GetCertificateAuthorityKeyIdentifier2 builds on this to return a parsed
// one.
int GetCertificateAuthorityKeyIdentifier(const Certificate* certificate, uint8_t* keyId, uint32_t* keyIdSize,
                                         uint8_t* issuer, uint32_t* issuerSize, uint8_t* serial,
                                         uint32_t* serialSize) {
  const Asn1ScalarValue* value = nullptr;
  const int result =
      extension_value(certificate, asn1::kOidAuthorityKeyIdentifier, kValueBuffer, ASN1_ERR_TOO_LONG, &value);
  if (result != ASN1_OK) return result;
  return DecodeExtensionAuthorityKeyIdentifier(value->bytes, value->length, keyId, keyIdSize, issuer, issuerSize,
                                               serial, serialSize);
}

// The issuer is null from the start, so it is defined on early failures as well. OK with a null
// issuer is a normal outcome: the extension then names no issuer, as when it holds only a key
// identifier.
int GetCertificateAuthorityKeyIdentifier2(const Certificate* certificate, uint8_t* keyId, uint32_t* keyIdSize,
                                          X509Name** issuer, uint8_t* serial, uint32_t* serialSize) {
  if (issuer == nullptr) return ASN1_ERR_PARAM;
  *issuer = nullptr;
  try {
    std::vector<uint8_t> element(kIssuerBuffer);
    uint32_t element_size = kIssuerBuffer;
    int result = GetCertificateAuthorityKeyIdentifier(certificate, keyId, keyIdSize, element.data(), &element_size,
                                                      serial, serialSize);
    // An element size of 0 means there is no issuer to parse, and this also keeps the write to the
    // first byte off an empty element.
    if (result != ASN1_OK || element_size == 0) return result;
    // The [1] element holds GeneralNames: read as the SEQUENCE it stands for.
    element[0] = ASN1_CONSTRUCTED | ASN1_KIND_SEQUENCE;
    // Only the tag byte differs, 0xA1 before and 0x30 now. The tag is implicit, so the length and
    // contents that follow are valid for both.
    X509GeneralNames* names = nullptr;
    result = DecodeX509GeneralNames(element.data(), element_size, &names);
    if (result != ASN1_OK) return result;
    result = GetX509NameFromGeneralNames(names, issuer);
    FreeX509GeneralNames(names);
    return result;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// The issuer's subject key identifier should be in place before this call, since without one the
// extension is built from the issuer certificate's own issuer name and serial number.
int SetCertificateAuthorityKeyIdentifier(Certificate* certificate, const Certificate* issuerCertificate) {
  return asn1::set_authority_key_identifier_from(extensions_slot(certificate), issuerCertificate);
}

int SetCertificateAuthorityKeyIdentifier2(Certificate* certificate, const uint8_t* keyId, uint32_t keyIdLength,
                                          const X509Name* issuer, const uint8_t* serial, uint32_t serialLength) {
  return asn1::set_authority_key_identifier(extensions_slot(certificate), keyId, keyIdLength, issuer, serial,
                                            serialLength);
}

// Builds the names, puts them in a distribution point, encodes the list and stores it. Each step
// runs only if result is still OK, so the first failure falls through to the one cleanup at the
// end and is what the caller gets.
int SetCertificateExtensionCrlDistributionPoints(Certificate* certificate, const char* uri) {
  if (uri == nullptr) return ASN1_ERR_PARAM;
  if (extensions_slot(certificate) == nullptr) return ASN1_ERR_ABSENT;
  X509GeneralNames* full_name = nullptr;
  Asn1List* points = nullptr;
  int result = CreateX509GeneralNames(&full_name);
  if (result == ASN1_OK)
    result = AddX509GeneralName(full_name, asn1::kUniformResourceIdentifier, reinterpret_cast<const uint8_t*>(uri),
                                static_cast<uint32_t>(std::strlen(uri)));
  if (result == ASN1_OK) result = CreateExtensionCrlDistributionPoints(&points);
  if (result == ASN1_OK) {
    result = AddExtensionCrlDistributionPoint(points, full_name, nullptr, 0, nullptr);
    // Ownership moves only when the add succeeds. Clearing the pointer then keeps the cleanup from
    // freeing the names twice, while after a failed add they are still freed there.
    if (result == ASN1_OK) full_name = nullptr;  // the point's now
  }
  // Catching here and not returning lets the two frees below run when the vector cannot grow.
  try {
    std::vector<uint8_t> value;
    if (result == ASN1_OK)
      result = asn1::encode_growing([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCrlDistributionPoints(points, o, s); },
                            kDistributionPointBuffer, &value);
    if (result == ASN1_OK) result = replace_extension(certificate, asn1::kOidCrlDistributionPoints, value);
  } catch (const std::bad_alloc&) {
    result = ASN1_ERR_NO_MEMORY;
  }
  FreeX509GeneralNames(full_name);
  FreeExtensionCrlDistributionPoints(points);
  return result;
}

}  // extern "C"
