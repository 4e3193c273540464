/*
 * Puts an authority key identifier extension into an extension list in place of what was there.
 * One entry point takes the identifying data directly, as a key identifier or as an issuer name
 * with a serial number; the other draws it from the issuer's certificate and passes it on to the
 * first. The value is fully encoded before the list is touched, so an encoding error leaves the
 * list as it was.
 */
#include "asn1/certificates/authority_key_identifier.h"

#include <new>
#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/extensions/extension_list.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/oid_tables.h"

namespace asn1 {

namespace {

constexpr uint32_t kWorkingBuffer = 2048;
constexpr uint32_t kIssuerKeyIdLimit = 32;
constexpr uint32_t kIssuerSerialLimit = 64;

// A size-query encoder into a working buffer, grown once to the size it
// asks for.
template <typename Encode>
int encode_grown(Encode encode, std::vector<uint8_t>* out) {
  return asn1::encode_growing(encode, kWorkingBuffer, out);
}

// GeneralNames { directoryName } as the [1] element authorityCertIssuer.
int issuer_element(const X509Name* issuer, std::vector<uint8_t>* element) {
  std::vector<uint8_t> name;
  int result = encode_grown([&](uint8_t* o, uint32_t* s) { return EncodeX509Name(issuer, o, s); }, &name);
  if (result != ASN1_OK) return result;
  X509GeneralNames* names = nullptr;
  result = CreateX509GeneralNames(&names);
  if (result != ASN1_OK) return result;
  result = AddX509GeneralName(names, kDirectoryName, name.data(), static_cast<uint32_t>(name.size()));
  if (result == ASN1_OK)
    result = encode_grown([&](uint8_t* o, uint32_t* s) { return EncodeX509GeneralNames(names, o, s); }, element);
  FreeX509GeneralNames(names);
  // The [1] field is implicitly tagged, so its tag replaces the SEQUENCE tag while length and
  // contents stay: 0x30 becomes 0x80 | 0x20 | 1 = 0xA1.
  if (result == ASN1_OK) (*element)[0] = ASN1_CLASS_CONTEXT | ASN1_CONSTRUCTED | 1;
  return result;
}

}  // namespace

int set_authority_key_identifier(Asn1List** slot, const uint8_t* key_id, uint32_t key_id_length,
                                 const X509Name* issuer, const uint8_t* serial, uint32_t serial_length) {
  if (slot == nullptr) return ASN1_ERR_ABSENT;
  // A key identifier is enough by itself and wins when both forms are given; without one, issuer
  // and serial must both be present.
  if (key_id == nullptr && (issuer == nullptr || serial == nullptr)) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> value, element;
    int result;
    if (key_id != nullptr) {
      result = encode_grown(
          [&](uint8_t* o, uint32_t* s) {
            return EncodeExtensionAuthorityKeyIdentifier(key_id, key_id_length, nullptr, 0, nullptr, 0, o, s);
          },
          &value);
    } else {
      result = issuer_element(issuer, &element);
      if (result != ASN1_OK) return result;
      result = encode_grown(
          [&](uint8_t* o, uint32_t* s) {
            return EncodeExtensionAuthorityKeyIdentifier(nullptr, 0, element.data(),
                                                         static_cast<uint32_t>(element.size()), serial,
                                                         serial_length, o, s);
          },
          &value);
    }
    if (result != ASN1_OK) return result;
    uint8_t type[kPrefixedOidCapacity];
    prefixed_oid_from_text(kOidAuthorityKeyIdentifier, type);
    // Existing extensions of this type go first, so the list does not end up with two.
    remove_extensions_of_type(slot, type);
    return add_extension(slot, type, false, value.data(), static_cast<uint32_t>(value.size()));
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int set_authority_key_identifier_from(Asn1List** slot, const Certificate* issuer_certificate) {
  if (issuer_certificate == nullptr) return ASN1_ERR_PARAM;
  uint8_t key_id[kIssuerKeyIdLimit];
  uint32_t key_id_size = sizeof key_id;
  // Any failure here, not just an absent identifier, leads to the issuer and serial form below.
  if (GetCertificateSubjectKeyIdentifier(issuer_certificate, key_id, &key_id_size) == ASN1_OK)
    return set_authority_key_identifier(slot, key_id, key_id_size, nullptr, nullptr, 0);
  uint8_t serial[kIssuerSerialLimit];
  uint32_t serial_size = sizeof serial;
  int result = GetCertificateSerialNumber(issuer_certificate, serial, &serial_size);
  // The buffer is local, so the caller could not act on a request for more room; a serial over 64
  // bytes is reported as too long.
  if (result == ASN1_ERR_BUFFER) return ASN1_ERR_TOO_LONG;
  if (result != ASN1_OK) return result;
  void** tbs = tbs_certificate_of(issuer_certificate);
  // The name wanted is the issuer field of the issuer's certificate, not its subject: that name
  // and the serial number together identify the certificate.
  const Asn1List* name = rdn_sequence_of(static_cast<const Asn1ChoiceValue*>(tbs[kTbsIssuer]));
  if (name == nullptr) return ASN1_ERR_ABSENT;
  return set_authority_key_identifier(slot, nullptr, 0, name, serial, serial_size);
}

}  // namespace asn1
