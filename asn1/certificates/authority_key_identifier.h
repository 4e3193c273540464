// The authorityKeyIdentifier extension as certificates and CRLs set it: by
// the issuer's key identifier, or by the issuer's name and serial number.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// Replaces every authorityKeyIdentifier in the slot with one (non-critical)
// of { keyIdentifier } when key_id is given, else of { authorityCertIssuer
// (the name as the one directoryName), authorityCertSerialNumber }; without
// key_id both issuer and serial must be given (32).
int set_authority_key_identifier(Asn1List** slot, const uint8_t* key_id, uint32_t key_id_length,
                                 const X509Name* issuer, const uint8_t* serial, uint32_t serial_length);

// The same from the issuing certificate: its subjectKeyIdentifier (at most 32
// bytes), or, failing that, its own issuer name and serial number (at most
// 64 bytes, else 338).
int set_authority_key_identifier_from(Asn1List** slot, const Certificate* issuer_certificate);

}  // namespace asn1
