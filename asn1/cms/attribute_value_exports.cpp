// Exports of the attribute values the suite uses. Several share the
// implementations of an identifier, an OCTET STRING or a Time.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_value.h"
#include "asn1/time/library_time.h"
#include "asn1/values/integer_value.h"

namespace {

// SEQUENCE { type OBJECT IDENTIFIER, value ANY }
const Asn1TypeDescriptor kOptionalAny = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_ANY, -1, sizeof(Asn1ScalarValue),
                                         nullptr, 0, nullptr};
// The order here fixes the slots of the decoded record: 0 is the identifier, 1 the value. The
// functions for ExtSubjInfo below index them by these numbers.
const Asn1TypeDescriptor* const kExtSubjInfoMembers[] = {&asn1::kOidDescriptor, &kOptionalAny};
// The record is two member pointers, so a plain array of two pointers can stand in for it when
// encoding.
const Asn1TypeDescriptor kExtSubjInfo = {0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*),
                                         kExtSubjInfoMembers, 2, nullptr};

// A decoded value released on every path.
struct Decoded {
  explicit Decoded(const Asn1TypeDescriptor* d) : d(d) {}
  // Must not be copied: two copies would free the same value. The descriptor has to be the one the
  // value was decoded with, which is why callers pass `d` from this object to the decoder.
  ~Decoded() { asn1::free_value(d, value); }
  const Asn1TypeDescriptor* d;
  void* value = nullptr;
};

// `time` must not be null; the export checks it. The intermediate value is freed whether or not
// the encoding succeeds, so a size query or a short buffer leaks nothing.
int encode_time(const LibraryTime* time, uint8_t* out, uint32_t* size) {
  Asn1ChoiceValue* value = nullptr;
  int result = asn1::time_to_value(*time, &value);
  if (result != ASN1_OK) return result;
  result = asn1::encode_checked(value, &asn1::kTimeDescriptor, out, size);
  asn1::free_value(&asn1::kTimeDescriptor, value);
  return result;
}

}  // namespace

extern "C" {

// The value is a bare OBJECT IDENTIFIER, so the general OID functions do all the work, including
// their checks of the arguments. The usage and sign type values below have the same form.
int DecodeRsaAttributeContentTypeValue(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeAsn1Oid(data, length, out, size);
}

int EncodeRsaAttributeContentTypeValue(const uint8_t* oid, uint8_t* out, uint32_t* size) {
  return EncodeAsn1Oid(oid, out, size);
}

int DecodeRsaAttributeUsageValue(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeAsn1Oid(data, length, out, size);
}

int EncodeRsaAttributeUsageValue(const uint8_t* oid, uint8_t* out, uint32_t* size) {
  return EncodeAsn1Oid(oid, out, size);
}

int DecodeRsaAttributeSignTypeValue(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodeAsn1Oid(data, length, out, size);
}

int EncodeRsaAttributeSignTypeValue(const uint8_t* oid, uint8_t* out, uint32_t* size) {
  return EncodeAsn1Oid(oid, out, size);
}

// A digest and a GOST public key are both wrapped as a plain OCTET STRING, so the key functions
// serve here. A 32-byte digest becomes 04 20 and the 32 bytes, 34 in all. A change to the key
// functions' rules changes this attribute too.
int DecodeRsaAttributeMessageDigestValue(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodePublicKeyGostR34102001(data, length, out, size);
}

int EncodeRsaAttributeMessageDigestValue(const uint8_t* digest, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeGostR34102001PublicKey(digest, length, out, size);
}

// The same OCTET STRING form; what the bytes inside mean is left to the caller.
int DecodeRsaAttributeTrevsCertificateValue(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  return DecodePublicKeyGostR34102001(data, length, out, size);
}

int EncodeRsaAttributeTrevsCertificateValue(const uint8_t* bytes, uint32_t length, uint8_t* out, uint32_t* size) {
  return EncodeGostR34102001PublicKey(bytes, length, out, size);
}

int DecodeRsaAttributeSigningTimeValue(const uint8_t* data, uint32_t length, LibraryTime* out) {
  return DecodeTime(data, length, out);
}

int EncodeRsaAttributeSigningTimeValue(const LibraryTime* time, uint8_t* out, uint32_t* size) {
  if (time == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  return encode_time(time, out, size);
}

// Both outputs are required. They are filled in turn, so an error in the second time leaves
// `*notBefore` already written.
int DecodeRsaAttributeValidityValue(const uint8_t* data, uint32_t length, LibraryTime* notBefore,
                                    LibraryTime* notAfter) {
  if (notBefore == nullptr || notAfter == nullptr) return ASN1_ERR_PARAM;
  Decoded validity(&asn1::kValidityDescriptor);
  int result = asn1::decode_checked(data, length, validity.d, &validity.value);
  if (result != ASN1_OK) return result;
  // A decoded SEQUENCE is an array of member pointers, here two Time values in the order
  // notBefore, notAfter.
  auto** times = static_cast<void**>(validity.value);
  result = asn1::time_from_value(static_cast<Asn1ChoiceValue*>(times[asn1::kNotBefore]), notBefore);
  if (result != ASN1_OK) return result;
  return asn1::time_from_value(static_cast<Asn1ChoiceValue*>(times[asn1::kNotAfter]), notAfter);
}

int EncodeRsaAttributeValidityValue(const LibraryTime* notBefore, const LibraryTime* notAfter, uint8_t* out,
                                    uint32_t* size) {
  if (notBefore == nullptr || notAfter == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // Laid out like a Validity record, so the array can be encoded as one without allocating the
  // record. Starting from nulls matters: if the first conversion fails, the second is skipped and
  // its slot is still passed to free_value.
  Asn1ChoiceValue* times[2] = {nullptr, nullptr};
  int result = asn1::time_to_value(*notBefore, &times[0]);
  if (result == ASN1_OK) result = asn1::time_to_value(*notAfter, &times[1]);
  if (result == ASN1_OK) result = asn1::encode_checked(times, &asn1::kValidityDescriptor, out, size);
  // The times are freed one by one with their own descriptor; freeing `times` as a Validity would
  // try to release an array on the stack.
  asn1::free_value(&asn1::kTimeDescriptor, times[0]);
  asn1::free_value(&asn1::kTimeDescriptor, times[1]);
  return result;
}

// The INTEGER has to fit an int; the result of that conversion is passed on to the caller.
int DecodeRsaAttributeValidityPeriodValue(const uint8_t* data, uint32_t length, int* period) {
  if (period == nullptr) return ASN1_ERR_PARAM;
  Decoded number(&asn1::kCmsIntegerDescriptor);
  const int result = asn1::decode_checked(data, length, number.d, &number.value);
  if (result != ASN1_OK) return result;
  return GetAsn1Int32(static_cast<const Asn1ScalarValue*>(number.value), period);
}

int EncodeRsaAttributeValidityPeriodValue(int period, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  try {
    // The vector owns the contents that `value` points to and must outlive the encoding. A period
    // of 12 has the single content byte 0C and encodes as 02 01 0C.
    std::vector<uint8_t> contents = asn1::integer_contents_from_int32(period);
    Asn1ScalarValue value = {ASN1_KIND_INTEGER, static_cast<uint32_t>(contents.size()), contents.data()};
    return asn1::encode_checked(&value, &asn1::kCmsIntegerDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Splits the value into its identifier and the complete encoding of what follows it. Both size
// pointers are required, since each part is a size query of its own.
int DecodeRsaAttributeExtSubjInfoValue(const uint8_t* data, uint32_t length, uint8_t* oid, uint32_t* oidSize,
                                       uint8_t* value, uint32_t* valueSize) {
  if (oidSize == nullptr || valueSize == nullptr) return ASN1_ERR_PARAM;
  Decoded info(&kExtSubjInfo);
  const int result = asn1::decode_checked(data, length, info.d, &info.value);
  if (result != ASN1_OK) return result;
  auto** members = static_cast<void**>(info.value);
  const auto* any = static_cast<const Asn1ScalarValue*>(members[1]);
  // The descriptor marks the value as optional, so input with the identifier alone decodes well
  // and is turned down only here, with 311.
  if (any == nullptr) return ASN1_ERR_ABSENT;
  // Both queries run before either result is judged, so one call can report both sizes. If both
  // fail, the identifier's error is the one returned.
  const int oid_result = asn1::oid_value_to_prefixed(static_cast<const Asn1ScalarValue*>(members[0]), oid, oidSize);
  const int value_result = asn1::size_query(any->bytes, any->length, value, valueSize);
  return oid_result != ASN1_OK ? oid_result : value_result;
}

int EncodeRsaAttributeExtSubjInfoValue(const uint8_t* type, const uint8_t* value, uint32_t length, uint8_t* out,
                                       uint32_t* size) {
  if (type == nullptr || value == nullptr || length == 0 || size == nullptr) return ASN1_ERR_PARAM;
  // The OID comes in prefixed form, its length in the first byte: 03 55 1D 0F gives a length of 3
  // and the contents 55 1D 0F.
  Asn1ScalarValue id = {ASN1_KIND_OBJECT_IDENTIFIER, type[0], const_cast<uint8_t*>(type + 1)};
  // `value` must be one complete element, as its bytes go out as they are; the kind is the tag
  // number from its first octet.
  Asn1ScalarValue any = {value[0] & 0x1F, length, const_cast<uint8_t*>(value)};
  // Everything here points into the caller's buffers or the stack, so nothing is freed afterwards.
  void* members[2] = {&id, &any};
  return asn1::encode_checked(members, &kExtSubjInfo, out, size);
}

}  // extern "C"
