// The GOST algorithm parameters: GostR3410-2001-PublicKeyParameters (RFC
// 4491) in its three modes, and Gost28147-89-Parameters (RFC 4357).
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// Modes of the parameters field of a GOST algorithm identifier.
constexpr int8_t kGostParamsSequence = 1;
constexpr int8_t kGostParamsNull = 0;
constexpr int8_t kGostParamsAbsent = -1;

// SEQUENCE { publicKeyParamSet OID, digestParamSet OID,
//            encryptionParamSet OID DEFAULT 1.2.643.2.2.31.1 }
extern const Asn1TypeDescriptor kGostR3410ParametersDescriptor;
// SEQUENCE { iv OCTET STRING, encryptionParamSet OID }
extern const Asn1TypeDescriptor kGost28147ParametersDescriptor;

}  // namespace asn1
