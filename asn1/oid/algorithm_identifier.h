// AlgorithmIdentifier: SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY
// OPTIONAL }, and the accessors every AlgorithmOidAndParameters export of
// the library applies to its field.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kAlgorithmIdentifierDescriptor;

// The identifier by the size query (oid_size null: 32 with an out buffer,
// else skipped), then the parameters as their complete encoding by the size
// query (size 0 when absent). 311 for a missing record or identifier. The
// result is 49 when either part got 49, else the identifier's, else the
// parameters'.
int get_algorithm_identifier(const void* field, uint8_t* oid, uint32_t* oid_size, uint8_t* params,
                             uint32_t* params_size);

// Replaces the identifier and the parameters (a copy of their complete
// encoding; removed when params is null or params_length 0). The record is
// unchanged on failure.
int set_algorithm_identifier(void* field, const uint8_t* oid, const uint8_t* params, uint32_t params_length);

// The algorithm by its AlgorithmIdTable id, with GOST R 34.10-2001
// parameters in the given mode and parameter sets.
int set_gost_algorithm_identifier(void* field, int algorithm_id, int8_t mode, int public_key_param_set_id,
                                  int digest_param_set_id, int encryption_param_set_id);

}  // namespace asn1
