// The GOST parameter codecs and their exports.
#include "asn1/oid/gost_parameters.h"

#include <cstring>
#include <new>

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/oid/oid_value.h"

namespace asn1 {

namespace {

// Contents octets only, without tag and length: the first two arcs pack into one byte, 1 * 40 + 2
// = 42 = 0x2A, and 643 = 5 * 128 + 3 becomes 0x85 0x03.
uint8_t kDefaultCipherSetBytes[] = {0x2A, 0x85, 0x03, 0x02, 0x02, 0x1F, 0x01};  // 1.2.643.2.2.31.1
const Asn1ScalarValue kDefaultCipherSet = {ASN1_KIND_OBJECT_IDENTIFIER, sizeof kDefaultCipherSetBytes,
                                           kDefaultCipherSetBytes};
// The trailing pointer gives the engine the value that stands for a missing member. Together with
// the OPTIONAL flag it lets a record carry a null third slot.
const Asn1TypeDescriptor kCipherSetWithDefault = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_OBJECT_IDENTIFIER, -1,
                                                  sizeof(Asn1ScalarValue), nullptr, 0, &kDefaultCipherSet};
// The order here fixes both the order in the encoding and the slot numbers used on every record
// below: 0 public key set, 1 digest set, 2 cipher set.
const Asn1TypeDescriptor* const kGostR3410Members[] = {&kOidDescriptor, &kOidDescriptor, &kCipherSetWithDefault};

const Asn1TypeDescriptor kOctetString = {0, 0, 0, ASN1_KIND_OCTET_STRING, -1, sizeof(Asn1ScalarValue),
                                         nullptr, 0, nullptr};
// Slot 0 of a record is the initialization vector and slot 1 the parameter set; neither is
// optional.
const Asn1TypeDescriptor* const kGost28147Members[] = {&kOctetString, &kOidDescriptor};

// The complete DER NULL element, tag 5 and length 0.
const uint8_t kNull[] = {0x05, 0x00};

}  // namespace

// A record is an array of three member pointers, which is why its size is three pointers and a
// plain void* array can be handed to the encoder.
const Asn1TypeDescriptor kGostR3410ParametersDescriptor = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 3 * sizeof(void*), kGostR3410Members, 3, nullptr};
const Asn1TypeDescriptor kGost28147ParametersDescriptor = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*), kGost28147Members, 2, nullptr};

namespace {

// Builds a temporary record on the stack, encodes it by the size query and frees its members. The
// first two sets must not be null; a null cipher set leaves the third slot empty.
int encode_gost_r3410_sequence(const uint8_t* public_key_set, const uint8_t* digest_set,
                               const uint8_t* cipher_set, uint8_t* out, uint32_t* size) {
  void* record[3] = {new_oid_value(public_key_set), new_oid_value(digest_set),
                     cipher_set != nullptr ? new_oid_value(cipher_set) : nullptr};
  int result = ASN1_OK;
  // A null third slot means lack of memory only when a cipher set was asked for.
  if (record[0] == nullptr || record[1] == nullptr || (cipher_set != nullptr && record[2] == nullptr))
    result = ASN1_ERR_NO_MEMORY;
  if (result == ASN1_OK) {
    // The exception is turned into a result here, so that the members are still freed and nothing
    // is thrown through the C exports.
    try {
      // The engine leaves out a cipher set equal to its DEFAULT.
      result = encode_size_query(record, &kGostR3410ParametersDescriptor, out, size);
    } catch (const std::bad_alloc&) {
      result = ASN1_ERR_NO_MEMORY;
    }
  }
  // Runs on success and failure alike, also over slots that were left null or could not be
  // allocated.
  for (void* member : record) free_scalar(static_cast<Asn1ScalarValue*>(member));
  return result;
}

// The parameters decoded: mode, and for mode 1 the record (released by the
// caller with kGostR3410ParametersDescriptor).
int decode_gost_r3410(const uint8_t* parameters, uint32_t length, int8_t* mode, void*** record) {
  *record = nullptr;
  // A missing field is a valid mode of its own and not an error, whether it comes as a null
  // pointer or as zero length.
  if (parameters == nullptr || length == 0) {
    *mode = kGostParamsAbsent;
    return ASN1_OK;
  }
  // Only the exact two bytes 05 00 count as NULL; everything else is decoded as the sequence.
  if (length == sizeof kNull && std::memcmp(parameters, kNull, sizeof kNull) == 0) {
    *mode = kGostParamsNull;
    return ASN1_OK;
  }
  *mode = kGostParamsSequence;
  void* value = nullptr;
  uint32_t consumed;
  try {
    // Whatever code the engine gives, the caller sees a decoding error. By now the mode is already
    // set to the sequence and the record is still null, which both decoding exports rely on.
    if (decode_value(parameters, length, &kGostR3410ParametersDescriptor, &value, &consumed) != ASN1_OK)
      return ASN1_ERR_DECODE;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
  *record = static_cast<void**>(value);
  return ASN1_OK;
}

}  // namespace

}  // namespace asn1

using namespace asn1;

extern "C" {

// The mode alone decides what is written: the two bytes of NULL, nothing, or the sequence. The
// identifiers are looked at only for the sequence.
int EncodeAlgorithmGostR34102001ParametersOid(int8_t mode, const uint8_t* publicKeyParamSet,
                                              const uint8_t* digestParamSet, const uint8_t* encryptionParamSet,
                                              uint8_t* out, uint32_t* size) {
  // Checked before the switch because the absent mode stores through size directly.
  if (size == nullptr) return ASN1_ERR_PARAM;
  switch (mode) {
    case kGostParamsNull:
      return size_query(kNull, sizeof kNull, out, size);
    case kGostParamsAbsent:
      *size = 0;
      return ASN1_OK;
    case kGostParamsSequence:
      // The cipher set may be null: the member is then left out, which a reader takes as the
      // DEFAULT 1.2.643.2.2.31.1.
      if (publicKeyParamSet == nullptr || digestParamSet == nullptr) return ASN1_ERR_PARAM;
      return encode_gost_r3410_sequence(publicKeyParamSet, digestParamSet, encryptionParamSet, out, size);
    default:
      return ASN1_ERR_PARAM;
  }
}

// Translates the three ids into identifiers and leaves the encoding to the export above.
int EncodeAlgorithmGostR34102001Parameters(int8_t mode, int publicKeyParamSetId, int digestParamSetId,
                                           int encryptionParamSetId, uint8_t* out, uint32_t* size) {
  // The ids are ignored outside the sequence mode, and an unknown mode is refused by the called
  // export.
  if (mode != kGostParamsSequence)
    return EncodeAlgorithmGostR34102001ParametersOid(mode, nullptr, nullptr, nullptr, out, size);
  uint8_t public_key_set[kPrefixedOidCapacity], digest_set[kPrefixedOidCapacity], cipher_set[kPrefixedOidCapacity];
  // The lookups stop at the first unknown id and return its error. Ids 1, 1, 1 give
  // 1.2.643.2.2.35.1, 30.1 and 31.1 under the same prefix; the last equals the DEFAULT, so only
  // two identifiers are encoded.
  int result = find_oid_by_id(kPublicKeyParamSetTable, publicKeyParamSetId, public_key_set);
  if (result == ASN1_OK) result = find_oid_by_id(kDigestParamSetTable, digestParamSetId, digest_set);
  if (result == ASN1_OK) result = find_oid_by_id(kCipherParamSetTable, encryptionParamSetId, cipher_set);
  if (result != ASN1_OK) return result;
  return EncodeAlgorithmGostR34102001ParametersOid(mode, public_key_set, digest_set, cipher_set, out, size);
}

int DecodeAlgorithmGostR34102001ParameterOids(const uint8_t* parameters, uint32_t length, int8_t* mode,
                                              uint8_t* publicKeyParamSet, uint32_t* publicKeySize,
                                              uint8_t* digestParamSet, uint32_t* digestSize,
                                              uint8_t* encryptionParamSet, uint32_t* encryptionSize) {
  if (mode == nullptr) return ASN1_ERR_PARAM;
  void** record;
  int result = decode_gost_r3410(parameters, length, mode, &record);
  // The mode is set on every path of the decoding, so it can be tested before the result. Sizes
  // may be null here, and NULL parameters leave them untouched.
  if (*mode == kGostParamsAbsent) {
    for (uint32_t* size : {publicKeySize, digestSize, encryptionSize})
      if (size != nullptr) *size = 0;
  }
  if (*mode != kGostParamsSequence) return result;
  // The sizes are required only once a sequence is found, hence the check after decoding and the
  // release of the record. A null size takes precedence over a decoding error.
  if (publicKeySize == nullptr || digestSize == nullptr || encryptionSize == nullptr) {
    free_value(&kGostR3410ParametersDescriptor, record);
    return ASN1_ERR_PARAM;
  }
  // Nothing to release: the record stays null when decoding fails.
  if (result != ASN1_OK) return result;
  // All three copies are tried before any result is judged, so one call with null buffers can ask
  // for all three sizes.
  const int first = oid_value_to_prefixed(static_cast<Asn1ScalarValue*>(record[0]), publicKeyParamSet, publicKeySize);
  const int second = oid_value_to_prefixed(static_cast<Asn1ScalarValue*>(record[1]), digestParamSet, digestSize);
  const int third =
      oid_value_to_prefixed(static_cast<Asn1ScalarValue*>(record[2]), encryptionParamSet, encryptionSize);
  free_value(&kGostR3410ParametersDescriptor, record);
  // The last failing part decides: if the first and third both fail, the third's code is returned.
  return third != ASN1_OK ? third : second != ASN1_OK ? second : first;
}

// Works like the export above but maps each identifier to its table id. The outputs are written
// only when all three are found.
int DecodeAlgorithmGostR34102001Parameters(const uint8_t* parameters, uint32_t length, int8_t* mode,
                                           int* publicKeyParamSetId, int* digestParamSetId,
                                           int* encryptionParamSetId) {
  if (mode == nullptr) return ASN1_ERR_PARAM;
  void** record;
  int result = decode_gost_r3410(parameters, length, mode, &record);
  if (*mode != kGostParamsSequence) return result;
  if (publicKeyParamSetId == nullptr || digestParamSetId == nullptr || encryptionParamSetId == nullptr) {
    free_value(&kGostR3410ParametersDescriptor, record);
    return ASN1_ERR_PARAM;
  }
  if (result != ASN1_OK) return result;
  uint8_t oid[kPrefixedOidCapacity];
  int ids[3];
  // Same order as the record's slots, so one index serves both.
  const OidTable* tables[3] = {&kPublicKeyParamSetTable, &kDigestParamSetTable, &kCipherParamSetTable};
  for (int i = 0; i < 3 && result == ASN1_OK; ++i) {
    // Reset on each turn, because the call takes the capacity in it and may store the needed size
    // there.
    uint32_t size = sizeof oid;
    result = oid_value_to_prefixed(static_cast<Asn1ScalarValue*>(record[i]), oid, &size);
    if (result == ASN1_OK) result = find_id_by_oid(*tables[i], oid, &ids[i]);
  }
  free_value(&kGostR3410ParametersDescriptor, record);
  // ASN1_ERR_PARAM here means an identifier too long for a length byte, which no table row can
  // match, so it is reported as unknown.
  if (result != ASN1_OK) return result == ASN1_ERR_PARAM ? ASN1_ERR_UNKNOWN_OID : result;
  *publicKeyParamSetId = ids[0];
  *digestParamSetId = ids[1];
  *encryptionParamSetId = ids[2];
  return ASN1_OK;
}

// Builds, encodes and frees a two-member record in the same way as the GOST R 34.10 sequence.
int EncodeGost2814789Parameters(const uint8_t* iv, uint32_t ivLength, const uint8_t* paramSet, uint8_t* out,
                                uint32_t* size) {
  // A null vector is accepted only with length 0 and is encoded as an empty OCTET STRING.
  if ((iv == nullptr && ivLength != 0) || paramSet == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  void* record[2] = {new_scalar(ASN1_KIND_OCTET_STRING, iv, ivLength), new_oid_value(paramSet)};
  int result = record[0] == nullptr || record[1] == nullptr ? ASN1_ERR_NO_MEMORY : ASN1_OK;
  if (result == ASN1_OK) {
    try {
      result = encode_size_query(record, &kGost28147ParametersDescriptor, out, size);
    } catch (const std::bad_alloc&) {
      result = ASN1_ERR_NO_MEMORY;
    }
  }
  for (void* member : record) free_scalar(static_cast<Asn1ScalarValue*>(member));
  return result;
}

int DecodeGost2814789Parameters(const uint8_t* data, uint32_t length, uint8_t* iv, uint32_t* ivSize,
                                uint8_t* paramSet, uint32_t* paramSetSize) {
  if (data == nullptr || ivSize == nullptr || paramSetSize == nullptr) return ASN1_ERR_PARAM;
  void* value = nullptr;
  uint32_t consumed;
  try {
    if (decode_value(data, length, &kGost28147ParametersDescriptor, &value, &consumed) != ASN1_OK)
      return ASN1_ERR_DECODE;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
  auto** record = static_cast<void**>(value);
  const auto* iv_value = static_cast<const Asn1ScalarValue*>(record[0]);
  // Both parts are copied before either result is judged, so both sizes can be learned in one
  // call. The copies must precede the release, since the bytes belong to the record.
  const int first = size_query(iv_value->bytes, iv_value->length, iv, ivSize);
  const int second = oid_value_to_prefixed(static_cast<Asn1ScalarValue*>(record[1]), paramSet, paramSetSize);
  free_value(&kGost28147ParametersDescriptor, record);
  // Here the first part's failure wins, unlike in the three-part decoder.
  return first != ASN1_OK ? first : second;
}

}  // extern "C"
