// Exports of whole PKCS#10 requests and of their plain fields: version,
// subject, signature.
#include <cstdint>
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/engine/engine.h"
#include "asn1/names/name_field.h"
#include "asn1/requests/request_types.h"

namespace {

using asn1::kCertificationRequestDescriptor;
using asn1::request_info_of;

}  // namespace

extern "C" {

int CreatePKCS10CertReq(Pkcs10CertReq** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kCertificationRequestDescriptor, reinterpret_cast<void**>(out), true);
}

int FreePKCS10CertReq(Pkcs10CertReq* request) {
  asn1::free_value(&kCertificationRequestDescriptor, request);
  return ASN1_OK;
}

// On success the caller owns the decoded request and returns it through FreePKCS10CertReq.
int DecodePKCS10CertReq(const uint8_t* data, uint32_t length, Pkcs10CertReq** out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  uint32_t consumed;
  // An exception must not leave an extern "C" function, so running out of memory in the decoder
  // becomes a result code here.
  try {
    return asn1::decode_value(data, length, &kCertificationRequestDescriptor, reinterpret_cast<void**>(out),
                              &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int EncodePKCS10CertReq(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size) {
  if (request == nullptr) return ASN1_ERR_PARAM;
  return asn1::encode_request(request, out, size);
}

// Without the check EncodePKCS10CertReq makes, a null request is answered by encode_request_info:
// given a size pointer the code is ASN1_ERR_ABSENT, not ASN1_ERR_PARAM.
int GetPKCS10CertReqToBeSignedPart(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size) {
  return asn1::encode_request_info(request, out, size);
}

int GetPKCS10CertReqVersion(const Pkcs10CertReq* request, int* version) {
  return asn1::signed_record_version(request, version);
}

int SetPKCS10CertReqVersion(Pkcs10CertReq* request, int version) {
  // Has to precede the cast, which would turn -1 into 4294967295.
  if (version < 0) return ASN1_ERR_PARAM;
  return asn1::set_signed_record_version(request, static_cast<uint32_t>(version), INT32_MAX);
}

int GetPKCS10CertReqSubject(Pkcs10CertReq* request, X509Name** out) {
  void** info = request_info_of(request);
  if (info == nullptr) return ASN1_ERR_ABSENT;
  // The address of the slot is passed, not the pointer stored in it, so the helper sees the
  // request's own subject field.
  return asn1::name_field(&info[asn1::kRequestSubject], out);
}

int SetPKCS10CertReqSubject(Pkcs10CertReq* request, const X509Name* name) {
  void** info = request_info_of(request);
  if (info == nullptr) return ASN1_ERR_ABSENT;
  // Passing the slot's address lets the helper change what the request itself points to; a copy of
  // the pointer would leave the request as it was.
  return asn1::set_name_field(&info[asn1::kRequestSubject], name);
}

int GetPKCS10CertReqSignature(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size) {
  return asn1::signed_record_signature(request, out, size);
}

int SetPKCS10CertReqSignature(Pkcs10CertReq* request, const uint8_t* bytes, uint32_t length) {
  return asn1::set_signed_record_signature(request, bytes, length);
}

}  // extern "C"
