/*
 * Reads and writes AlgorithmIdentifier records, made of an identifier in slot 0 and optional
 * parameters in slot 1. Reading turns the two slots into two independent size queries; writing
 * builds both new scalars and then swaps them in. The GOST variant encodes its parameter sets and
 * looks up the identifier, then uses the same writing path.
 */
#include "asn1/oid/algorithm_identifier.h"

#include <vector>

#include "asn1/asn1_result.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/oid/oid_tables.h"
#include "asn1/oid/oid_value.h"

namespace asn1 {

namespace {

// Parameters that are not present are a null pointer in slot 1, which reading reports as size 0.
const Asn1TypeDescriptor kOptionalAny = {0, 0, ASN1_FLAG_OPTIONAL, ASN1_KIND_ANY, -1, sizeof(Asn1ScalarValue),
                                         nullptr, 0, nullptr};
const Asn1TypeDescriptor* const kMembers[] = {&kOidDescriptor, &kOptionalAny};

}  // namespace

const Asn1TypeDescriptor kAlgorithmIdentifierDescriptor = {
    0, ASN1_CONSTRUCTED, 0, ASN1_KIND_SEQUENCE, -1, 2 * sizeof(void*), kMembers, 2, nullptr};

// Either half can be left out by passing null for both its buffer and its size; a buffer without a
// size is a parameter error. Both halves are always evaluated, so one call can report both sizes.
int get_algorithm_identifier(const void* field, uint8_t* oid, uint32_t* oid_size, uint8_t* params,
                             uint32_t* params_size) {
  if (field == nullptr) return ASN1_ERR_ABSENT;
  const auto* record = static_cast<void* const*>(field);
  const auto* algorithm = static_cast<const Asn1ScalarValue*>(record[0]);
  const auto* parameters = static_cast<const Asn1ScalarValue*>(record[1]);

  int identifier_result = ASN1_OK;
  if (oid_size == nullptr)
    identifier_result = oid != nullptr ? ASN1_ERR_PARAM : ASN1_OK;
  else if (algorithm == nullptr)
    identifier_result = ASN1_ERR_ABSENT;
  else
    identifier_result = oid_value_to_prefixed(algorithm, oid, oid_size);

  int parameters_result = ASN1_OK;
  if (params_size == nullptr)
    parameters_result = params != nullptr ? ASN1_ERR_PARAM : ASN1_OK;
  else if (parameters == nullptr)
    *params_size = 0;
  else
    parameters_result = size_query(parameters->bytes, parameters->length, params, params_size);

  // A buffer that is too small outranks other errors from either half; otherwise the identifier's
  // error comes before that of the parameters.
  if (identifier_result == ASN1_ERR_BUFFER || parameters_result == ASN1_ERR_BUFFER) return ASN1_ERR_BUFFER;
  return identifier_result != ASN1_OK ? identifier_result : parameters_result;
}

int set_algorithm_identifier(void* field, const uint8_t* oid, const uint8_t* params, uint32_t params_length) {
  if (field == nullptr) return ASN1_ERR_ABSENT;
  if (oid == nullptr) return ASN1_ERR_PARAM;
  auto** record = static_cast<void**>(field);
  Asn1ScalarValue* algorithm = new_oid_value(oid);
  if (algorithm == nullptr) return ASN1_ERR_NO_MEMORY;
  Asn1ScalarValue* parameters = nullptr;
  if (params != nullptr && params_length != 0) {
    // The kind is taken from the first byte's low five bits: a SEQUENCE, 30, gives 16 and a NULL,
    // 05, gives 5. The parameters must therefore be a complete element, not bare contents.
    parameters = new_scalar(params[0] & 0x1F, params, params_length);
    if (parameters == nullptr) {
      free_scalar(algorithm);
      return ASN1_ERR_NO_MEMORY;
    }
  }
  // The old scalars go only once both new ones exist, so running out of memory leaves the record
  // as it was.
  free_scalar(static_cast<Asn1ScalarValue*>(record[0]));
  free_scalar(static_cast<Asn1ScalarValue*>(record[1]));
  record[0] = algorithm;
  record[1] = parameters;
  return ASN1_OK;
}

int set_gost_algorithm_identifier(void* field, int algorithm_id, int8_t mode, int public_key_param_set_id,
                                  int digest_param_set_id, int encryption_param_set_id) {
  // A first guess at the size; when it is too small, the call has put the needed size in size and
  // is repeated once. A bad_alloc from the vector passes on to the caller.
  std::vector<uint8_t> params(128);
  uint32_t size = static_cast<uint32_t>(params.size());
  int result = EncodeAlgorithmGostR34102001Parameters(mode, public_key_param_set_id, digest_param_set_id,
                                                      encryption_param_set_id, params.data(), &size);
  if (result == ASN1_ERR_BUFFER) {
    params.resize(size);
    result = EncodeAlgorithmGostR34102001Parameters(mode, public_key_param_set_id, digest_param_set_id,
                                                    encryption_param_set_id, params.data(), &size);
  }
  if (result != ASN1_OK) return result;
  uint8_t oid[kPrefixedOidCapacity];
  result = find_oid_by_id(kAlgorithmTable, algorithm_id, oid);
  if (result != ASN1_OK) return result;
  // The vector may be longer than the encoding, so size, as set by the encoder, gives the length
  // and not params.size().
  return set_algorithm_identifier(field, oid, params.data(), size);
}

}  // namespace asn1
