/*
 * Reads and changes the parts that signed records have in common, treating a record as an array of
 * member pointers. The version and the inner algorithm are reached through the body slot, while
 * the signature and the outer algorithm sit in the record itself. Setters change a record that
 * already has its body; they make a missing version or signature, but not a missing body or
 * algorithm field. Decoding from text or DER is separate and fills a value of whatever type its
 * descriptor names.
 */
#include "asn1/certificates/signed_record.h"

#include <new>
#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/text/pem.h"
#include "asn1/values/integer_value.h"

namespace asn1 {

namespace {

constexpr uint32_t kBodyVersion = 0;

}  // namespace

void** signed_body_of(const void* record) {
  if (record == nullptr) return nullptr;
  return static_cast<void**>(static_cast<void* const*>(record)[kSignedBody]);
}

int signed_record_version(const void* record, int* version) {
  if (version == nullptr) return ASN1_ERR_PARAM;
  void** body = signed_body_of(record);
  if (body == nullptr || body[kBodyVersion] == nullptr) return ASN1_ERR_ABSENT;
  return GetAsn1Int32(static_cast<const Asn1ScalarValue*>(body[kBodyVersion]), version);
}

// With `highest` 2, a version of 2 is stored and 3 gives 32. The range is checked before the
// record, and since `highest` fits an int32_t, the cast below cannot turn the version negative.
int set_signed_record_version(void* record, uint32_t version, uint32_t highest) {
  if (version > highest) return ASN1_ERR_PARAM;
  void** body = signed_body_of(record);
  if (body == nullptr) return ASN1_ERR_ABSENT;
  try {
    const std::vector<uint8_t> contents = integer_contents_from_int32(static_cast<int32_t>(version));
    const auto length = static_cast<uint32_t>(contents.size());
    auto* scalar = static_cast<Asn1ScalarValue*>(body[kBodyVersion]);
    if (scalar == nullptr) {
      scalar = new_scalar(ASN1_KIND_INTEGER, contents.data(), length);
      if (scalar == nullptr) return ASN1_ERR_NO_MEMORY;
      body[kBodyVersion] = scalar;
      return ASN1_OK;
    }
    // A version that is already there is refilled in its own node, so the body's slot does not
    // change.
    return set_scalar_bytes(scalar, contents.data(), length) ? ASN1_OK : ASN1_ERR_NO_MEMORY;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int signed_record_signature(const void* record, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  if (record == nullptr) return ASN1_ERR_ABSENT;
  const auto* bits = static_cast<const Asn1BitStringValue*>(static_cast<void* const*>(record)[kSignedValue]);
  if (bits == nullptr) return ASN1_ERR_ABSENT;
  return size_query(bits->bytes, bits->length, out, size);
}

int set_signed_record_signature(void* record, const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return ASN1_ERR_PARAM;
  if (record == nullptr) return ASN1_ERR_ABSENT;
  // The new value is made before the old one is freed, so running out of memory leaves the record
  // with its old signature.
  Asn1BitStringValue* bits = new_bit_string(0, bytes, length);
  if (bits == nullptr) return ASN1_ERR_NO_MEMORY;
  auto** slots = static_cast<void**>(record);
  free_bit_string(static_cast<Asn1BitStringValue*>(slots[kSignedValue]));
  slots[kSignedValue] = bits;
  return ASN1_OK;
}

int set_signed_record_algorithm(void* record, uint32_t body_field, const uint8_t* oid, const uint8_t* params,
                                uint32_t params_length) {
  void** body = signed_body_of(record);
  // Both places are checked before either is written, so a missing one gives 311 with nothing
  // changed. The order of the tests matters: a body that is not null proves that the record is not
  // null, which the last test relies on.
  if (body == nullptr || body[body_field] == nullptr || static_cast<void**>(record)[kSignedAlgorithm] == nullptr)
    return ASN1_ERR_ABSENT;
  // RFC 5280 wants the same algorithm in both places. The body goes first, and an error there
  // leaves signatureAlgorithm untouched.
  const int result = set_algorithm_identifier(body[body_field], oid, params, params_length);
  if (result != ASN1_OK) return result;
  return set_algorithm_identifier(static_cast<void**>(record)[kSignedAlgorithm], oid, params, params_length);
}

int set_signed_record_gost_algorithm(void* record, uint32_t body_field, int algorithm_id, int8_t mode,
                                     int public_key_param_set_id, int digest_param_set_id,
                                     int encryption_param_set_id) {
  void** body = signed_body_of(record);
  if (body == nullptr || body[body_field] == nullptr || static_cast<void**>(record)[kSignedAlgorithm] == nullptr)
    return ASN1_ERR_ABSENT;
  // The same two steps as in set_signed_record_algorithm, with the identifier built from numeric
  // ids instead of an encoded OID and parameters.
  const int result = set_gost_algorithm_identifier(body[body_field], algorithm_id, mode, public_key_param_set_id,
                                                   digest_param_set_id, encryption_param_set_id);
  if (result != ASN1_OK) return result;
  return set_gost_algorithm_identifier(static_cast<void**>(record)[kSignedAlgorithm], algorithm_id, mode,
                                       public_key_param_set_id, digest_param_set_id, encryption_param_set_id);
}

// `data` must be writable, and after PEM or Base64 input it no longer holds the text, even if the
// decoding of the value then fails.
int decode_pem_or_der(uint8_t* data, uint32_t length, const Asn1TypeDescriptor* d, void** value) {
  if (data == nullptr || value == nullptr) return ASN1_ERR_PARAM;
  try {
    // Counting first costs no copy, and DER is seldom Base64 for long.
    std::size_t decoded;
    if (pem_read(data, length, nullptr, &decoded)) {
      // The text's own length serves as the room for the output. That is enough, as Base64 turns 4
      // characters into at most 3 bytes; afterwards `size` is the length of the DER.
      uint32_t size = length;
      const int result = DecodePem(data, length, data, &size);
      if (result != ASN1_OK) return result;
      length = size;
    }
    uint32_t consumed;
    return decode_value(data, length, d, value, &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // namespace asn1
