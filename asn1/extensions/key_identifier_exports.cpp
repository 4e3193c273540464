// Exports of the key identifier extensions: subjectKeyIdentifier (an OCTET
// STRING) and authorityKeyIdentifier, whose issuer is kept as the complete
// [1] element.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/value_codec.h"
#include "asn1/values/integer_value.h"

namespace {

// Sizes both the descriptor's member list and the record that the encoder allocates, so the two
// stay in step.
constexpr uint32_t kAkiMembers = 3;

const Asn1TypeDescriptor kOctetString = asn1::universal_scalar(ASN1_KIND_OCTET_STRING);

// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] IMPLICIT OCTET
// STRING OPTIONAL, authorityCertIssuer [1] GeneralNames OPTIONAL,
// authorityCertSerialNumber [2] IMPLICIT INTEGER OPTIONAL }. The issuer sits
// in a one-alternative CHOICE so that only a [1] element is taken for it.
const Asn1TypeDescriptor kKeyId = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_OCTET_STRING, 0,
                                   sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
// The kind is ANY, so the scalar holds the whole element, identifier and length octets included,
// and not just the names inside it.
const Asn1TypeDescriptor kIssuerElement = {ASN1_CLASS_CONTEXT, ASN1_CONSTRUCTED, 0, ASN1_KIND_ANY, 1,
                                           sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
const Asn1TypeDescriptor* const kIssuerAlternatives[] = {&kIssuerElement};
// OPTIONAL is set on the choice and not on the element within it, so a missing issuer shows up as
// a null choice, which the decoder tests before it reads the choice's value.
const Asn1TypeDescriptor kIssuer = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_CHOICE, -1, sizeof(Asn1ChoiceValue),
                                    kIssuerAlternatives, 1, nullptr};
const Asn1TypeDescriptor kSerial = {ASN1_CLASS_CONTEXT, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_INTEGER, 2,
                                    sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
// The order is that of the encoding, and it also fixes the indexes used below: 0 for the key
// identifier, 1 for the issuer, 2 for the serial number.
const Asn1TypeDescriptor* const kAkiMemberList[kAkiMembers] = {&kKeyId, &kIssuer, &kSerial};
// The decoded record is an array of one pointer per member, 3 * 8 = 24 bytes where pointers take
// 8. A new member needs kAkiMembers raised as well.
const Asn1TypeDescriptor kAuthorityKeyIdentifier = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, kAkiMembers * sizeof(void*), kAkiMemberList, kAkiMembers,
    nullptr};

// Exactly one complete [1] constructed element, so that what is written reads
// back as it.
bool is_issuer_element(const uint8_t* data, uint32_t length) {
  ByteReader in(data, length);
  asn1::DerHeader header;
  ByteReader contents;
  // The order matters: data[0] is read last, once read_element has found an element and so at
  // least one byte. A1 02 05 00 passes; 81 02 05 00 fails on the identifier octet, A1 02 05 00 00
  // leaves a byte in the reader, and a length octet of 80 is indefinite.
  return asn1::read_element(in, &header, &contents) == ASN1_OK && !header.indefinite && in.empty() &&
         data[0] == (ASN1_CLASS_CONTEXT | ASN1_CONSTRUCTED | 1);
}

}  // namespace

extern "C" {

// Hands out the contents of the OCTET STRING without its header: 04 02 AB CD yields AB CD.
int DecodeExtensionSubjectKeyIdentifier(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::decode_scalar_contents(data, length, &kOctetString, out, size);
}

int EncodeExtensionSubjectKeyIdentifier(const uint8_t* keyId, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::encode_scalar_contents(keyId, length, &kOctetString, out, size);
}

// Each of the three parts is optional and has its own buffer and size. The size pointers are
// required even for a part the caller has no interest in.
int DecodeExtensionAuthorityKeyIdentifier(const uint8_t* data, uint32_t length, uint8_t* keyId,
                                          uint32_t* keyIdSize, uint8_t* issuer, uint32_t* issuerSize,
                                          uint8_t* serial, uint32_t* serialSize) {
  if (keyIdSize == nullptr || issuerSize == nullptr || serialSize == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue aki(&kAuthorityKeyIdentifier);
  const int result = aki.decode(data, length);
  if (result != ASN1_OK) return result;
  const auto* issuer_choice = aki.member<const Asn1ChoiceValue>(1);
  // The issuer lies one level deeper than the other two, inside the choice. An absent one becomes
  // a null element, so it takes the same path as an absent scalar.
  const auto* issuer_element =
      issuer_choice == nullptr ? nullptr : static_cast<const Asn1ScalarValue*>(issuer_choice->value);
  // All three are read before any result is tested, so a failure on one leaves the others handled;
  // the first failure in member order is returned.
  const int key_result = asn1::optional_contents(aki.member<const Asn1ScalarValue>(0), keyId, keyIdSize);
  const int issuer_result = asn1::optional_contents(issuer_element, issuer, issuerSize);
  const int serial_result = asn1::optional_contents(aki.member<const Asn1ScalarValue>(2), serial, serialSize);
  if (key_result != ASN1_OK) return key_result;
  return issuer_result != ASN1_OK ? issuer_result : serial_result;
}

// A null pointer leaves a part out, and all three may be null. Length 0 with a non-null keyId does
// not count as absent: a scalar is still made for it.
int EncodeExtensionAuthorityKeyIdentifier(const uint8_t* keyId, uint32_t keyIdLength, const uint8_t* issuer,
                                          uint32_t issuerLength, const uint8_t* serial, uint32_t serialLength,
                                          uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  // Both inputs are checked before anything is allocated.
  if (issuer != nullptr && !is_issuer_element(issuer, issuerLength)) return ASN1_ERR_PARAM;
  // Contents the reader refuses would make a value that does not read back.
  if (serial != nullptr && !asn1::integer_contents_valid(serial, serialLength)) return ASN1_ERR_PARAM;
  // aki owns the record and what is hung into it, so the early returns below need no cleanup of
  // their own.
  asn1::OwnedValue aki(&kAuthorityKeyIdentifier);
  *aki.slot() = asn1::allocate_node(kAkiMembers * sizeof(void*));
  if (aki.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  if (keyId != nullptr) {
    aki.member_slot(0) = asn1::new_scalar(ASN1_KIND_OCTET_STRING, keyId, keyIdLength);
    if (aki.member_slot(0) == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  if (issuer != nullptr) {
    auto* choice = static_cast<Asn1ChoiceValue*>(asn1::allocate_node(sizeof(Asn1ChoiceValue)));
    // Stored before the null test and before its value exists, so that a failure of new_scalar
    // leaves the choice in aki's hands.
    aki.member_slot(1) = choice;
    if (choice == nullptr) return ASN1_ERR_NO_MEMORY;
    // The kind is the tag number, A1 & 1F = 1, while the bytes kept are the complete element, as
    // kIssuerElement expects.
    choice->value = asn1::new_scalar(issuer[0] & 0x1F, issuer, issuerLength);
    if (choice->value == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  if (serial != nullptr) {
    aki.member_slot(2) = asn1::new_scalar(ASN1_KIND_INTEGER, serial, serialLength);
    if (aki.member_slot(2) == nullptr) return ASN1_ERR_NO_MEMORY;
  }
  return aki.encode(out, size);
}

}  // extern "C"
