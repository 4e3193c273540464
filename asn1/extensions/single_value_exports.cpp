// Exports of the extensions whose value is one element: the UTF8String
// extensions, the branch code (PrintableString), cRLNumber (INTEGER),
// reasonCode (ENUMERATED), invalidityDate (GeneralizedTime) and the parent
// authority (OBJECT IDENTIFIER).
#include <cstdio>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/extensions/value_codec.h"
#include "asn1/time/library_time.h"
#include "asn1/values/integer_value.h"

namespace {

// These descriptors are single scalars, so the decoded root is the value itself and is read
// through get(), without the member indexes that a SEQUENCE needs.
const Asn1TypeDescriptor kUtf8String = asn1::universal_scalar(ASN1_KIND_UTF8_STRING);
const Asn1TypeDescriptor kPrintableString = asn1::universal_scalar(ASN1_KIND_PRINTABLE_STRING);
const Asn1TypeDescriptor kInteger = asn1::universal_scalar(ASN1_KIND_INTEGER);
const Asn1TypeDescriptor kEnumerated = asn1::universal_scalar(ASN1_KIND_ENUMERATED);
const Asn1TypeDescriptor kGeneralizedTime = asn1::universal_scalar(ASN1_KIND_GENERALIZED_TIME);

// Guards the fixed-width digits of the date: a negative number would bring a sign into the text
// and one above the limit an extra digit.
bool fits(int32_t value, int32_t limit) { return value >= 0 && value <= limit; }

}  // namespace

extern "C" {

// Also the key token serial number, clock number, SNILS and subject signing
// tool.
int DecodeExtensionTorvexKeyIdentifier(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  // Hands out the bytes of the string without the element's header.
  return asn1::decode_scalar_contents(data, length, &kUtf8String, out, size);
}
int EncodeExtensionTorvexKeyIdentifier(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::encode_scalar_contents(bytes, length, &kUtf8String, out, size);
}
// This and the next seven exports forward to the UTF8String pair above, so a change to that pair
// reaches all of them. An extension that needs another type must get its own descriptor.
int DecodeExtensionFobrixSerialNumber(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeExtensionTorvexKeyIdentifier(data, length, out, size);
}
int EncodeExtensionFobrixSerialNumber(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeExtensionTorvexKeyIdentifier(bytes, length, out, size);
}
int DecodeExtensionClockNumber(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeExtensionTorvexKeyIdentifier(data, length, out, size);
}
int EncodeExtensionClockNumber(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeExtensionTorvexKeyIdentifier(bytes, length, out, size);
}
int DecodeExtensionSnils(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeExtensionTorvexKeyIdentifier(data, length, out, size);
}
int EncodeExtensionSnils(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeExtensionTorvexKeyIdentifier(bytes, length, out, size);
}
int DecodeExtensionSubjectSignTool(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeExtensionTorvexKeyIdentifier(data, length, out, size);
}
int EncodeExtensionSubjectSignTool(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeExtensionTorvexKeyIdentifier(bytes, length, out, size);
}

// Kept apart from the group above because the element is a PrintableString, which has a different
// tag.
int DecodeExtensionRelatedVeskKod(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::decode_scalar_contents(data, length, &kPrintableString, out, size);
}
int EncodeExtensionRelatedVeskKod(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::encode_scalar_contents(bytes, length, &kPrintableString, out, size);
}

// The number is returned as contents octets and not as an int, since a CRL number may be longer
// than an int can hold.
int DecodeExtensionCrlNumber(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return asn1::decode_scalar_contents(data, length, &kInteger, out, size);
}
// The contents must be an INTEGER the reader takes back: non-empty and
// minimal.
int EncodeExtensionCrlNumber(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  // The octets are two's complement, so 128 has to be given as 00 80, as 80 alone means -128. 00
  // 7F is refused because its leading zero isn't needed.
  if (bytes == nullptr || !asn1::integer_contents_valid(bytes, length)) return ASN1_ERR_PARAM;
  return asn1::encode_scalar_contents(bytes, length, &kInteger, out, size);
}

// Unlike cRLNumber, the code is returned as an int. No check is made here that it is one of the
// reasons defined for CRLs.
int DecodeExtensionReasonCode(const uint8_t* data, uint32_t length, int* code) {
  if (code == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue value(&kEnumerated);
  const int result = value.decode(data, length);
  if (result != ASN1_OK) return result;
  return GetAsn1Int32(static_cast<const Asn1ScalarValue*>(value.get()), code);
}

// The code isn't checked against the defined reasons either; 1 is encoded as 0A 01 01.
int EncodeExtensionReasonCode(int code, uint8_t* out, uint32_t* size) {
  asn1::OwnedValue value(&kEnumerated);
  *value.slot() = AllocAsn1Integer(code);
  if (value.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  // The kind is set after the null test and before encoding, because AllocAsn1Integer makes an
  // INTEGER and the descriptor asks for an ENUMERATED. The contents octets are the same for both.
  static_cast<Asn1ScalarValue*>(value.get())->kind = ASN1_KIND_ENUMERATED;
  return value.encode(out, size);
}

int DecodeExtensionInvalidityDate(const uint8_t* data, uint32_t length, LibraryTime* time) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  asn1::OwnedValue value(&kGeneralizedTime);
  const int result = value.decode(data, length);
  if (result != ASN1_OK) return result;
  // Decoding checks the element; turning its text into a time is a second step with its own
  // result, which is passed on.
  return asn1::time_from_scalar(static_cast<const Asn1ScalarValue*>(value.get()), time);
}

// Always YYYYMMDDHHMMSSZ, whatever the year.
int EncodeExtensionInvalidityDate(const LibraryTime* time, uint8_t* out, uint32_t* size) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  const LibraryTime& t = *time;
  // The limits are the widths of the fields and not calendar ranges: year 10000 is refused for its
  // fifth digit, while month 13 passes.
  if (!fits(t.year, 9999) || !fits(t.month, 99) || !fits(t.day, 99) || !fits(t.hour, 99) || !fits(t.minute, 99) ||
      !fits(t.second, 99))
    return ASN1_ERR_PARAM;
  // 4 digits for the year, 5 * 2 for the rest and the Z make 15 characters, and the terminating
  // zero fills the 16th.
  char text[16];
  // The checks above keep each field to its width, so nothing is cut off and length is 15.
  // Midnight on 5 March 2024 gives 20240305000000Z.
  const int length = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02dZ", t.year, t.month, t.day, t.hour,
                                   t.minute, t.second);
  // length leaves out the terminating zero, which must not get into the encoding.
  return asn1::encode_scalar_contents(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length),
                                      &kGeneralizedTime, out, size);
}

// The value is a plain OBJECT IDENTIFIER, so the general OID exports do the work, parameter checks
// included.
int DecodeExtensionParentAS(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeAsn1Oid(data, length, out, size);
}
// There is no length parameter, so the end of the identifier has to follow from its own bytes.
int EncodeExtensionParentAS(const uint8_t* oid, uint8_t* out, uint32_t* size) { return EncodeAsn1Oid(oid, out, size); }

}  // extern "C"
