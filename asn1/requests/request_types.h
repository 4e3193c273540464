// PKCS#10 certification requests (RFC 2986). A request handle is the record
// { certificationRequestInfo, signatureAlgorithm, signature }, the outline
// certificates and CRLs share (signed_record.h).
//
// CertificationRequestInfo ::= SEQUENCE { version INTEGER, subject Name,
// subjectPKInfo SubjectPublicKeyInfo, attributes [0] IMPLICIT SET OF
// Attribute }. The attributes are not optional: a request without any is
// written with an empty set, A0 00.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kCertificationRequestDescriptor;
extern const Asn1TypeDescriptor kCertificationRequestInfoDescriptor;

enum RequestInfoField : uint32_t {
  kRequestVersion = 0,
  kRequestSubject = 1,
  kRequestPublicKeyInfo = 2,
  kRequestAttributes = 3,
};

// The member slots of a request's certificationRequestInfo; null for a
// missing request or record.
void** request_info_of(const void* request);

// The request's attribute slot; null for a missing request or record.
Asn1List** request_attributes_slot(const void* request);

// The DER of the whole request, or of its certificationRequestInfo alone,
// by the size query. A slot whose list was removed is written as the empty
// set, as a request without attributes is.
int encode_request(const void* request, uint8_t* out, uint32_t* size);
int encode_request_info(const void* request, uint8_t* out, uint32_t* size);

}  // namespace asn1
