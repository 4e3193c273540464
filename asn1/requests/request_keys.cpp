// Exports of a request's algorithms and public key: the subjectPKInfo
// accessors a certificate has, and the signatureAlgorithm, of which a
// request has no second copy.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/certificates/public_key_info.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/oid/gost_parameters.h"
#include "asn1/requests/request_types.h"

namespace {

// Null covers three cases alike: no request, no info record in it, and an info record whose key
// slot is empty. The request is const, yet the slots returned are the live, writable ones, which
// is why getters and setters can share this helper.
void** spki_of(const Pkcs10CertReq* request) {
  void** info = asn1::request_info_of(request);
  return info == nullptr ? nullptr : static_cast<void**>(info[asn1::kRequestPublicKeyInfo]);
}

// The algorithm sits in the outer record beside the info, not inside it, so it is reached straight
// from the handle and does not depend on the info being present.
void* signature_algorithm_of(const Pkcs10CertReq* request) {
  return request == nullptr ? nullptr : reinterpret_cast<void* const*>(request)[asn1::kSignedAlgorithm];
}

}  // namespace

extern "C" {

int GetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(const Pkcs10CertReq* request, uint8_t* oid,
                                                       uint32_t* oidSize, uint8_t* params, uint32_t* paramsSize) {
  void** spki = spki_of(request);
  if (spki == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_algorithm_identifier(spki[asn1::kSpkiAlgorithm], oid, oidSize, params, paramsSize);
}

int SetPKCS10CertReqPublicKeyAlgorithmOidAndParameters(Pkcs10CertReq* request, const uint8_t* oid,
                                                       const uint8_t* params, uint32_t length) {
  void** spki = spki_of(request);
  // The setter rewrites an AlgorithmIdentifier that already exists and does not create one, so
  // both the key record and its algorithm slot have to be filled beforehand.
  if (spki == nullptr || spki[asn1::kSpkiAlgorithm] == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_algorithm_identifier(spki[asn1::kSpkiAlgorithm], oid, params, length);
}

int SetPKCS10CertReqGostR34102001PublicKeyAlgorithmIdAndParameters(Pkcs10CertReq* request, int algorithmId,
                                                                   int8_t mode, int publicKeyParamSetId,
                                                                   int digestParamSetId, int encryptionParamSetId) {
  void** spki = spki_of(request);
  // Same precondition as for the plain OID setter; the ids are turned into an OID and parameters
  // by the helper, not here.
  if (spki == nullptr || spki[asn1::kSpkiAlgorithm] == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_gost_algorithm_identifier(spki[asn1::kSpkiAlgorithm], algorithmId, mode, publicKeyParamSetId,
                                             digestParamSetId, encryptionParamSetId);
}

int GetPKCS10CertReqPublicKey(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size) {
  // The result of spki_of goes on unchecked, so for a request without a key record the helper
  // receives null and its answer is the caller's answer. The other three key functions below do
  // the same.
  return asn1::spki_public_key(spki_of(request), out, size);
}

int SetPKCS10CertReqPublicKey(Pkcs10CertReq* request, const uint8_t* bytes, uint32_t length) {
  return asn1::set_spki_public_key(spki_of(request), bytes, length);
}

int SetPKCS10CertReqGostR34102001PublicKey(Pkcs10CertReq* request, const uint8_t* key, uint32_t length) {
  return asn1::set_spki_gost_public_key(spki_of(request), key, length);
}

int GetPKCS10CertReqPublicKeyGostR3410(const Pkcs10CertReq* request, uint8_t* out, uint32_t* size) {
  return asn1::spki_gost_public_key(spki_of(request), out, size);
}

int GetPKCS10CertReqSignatureAlgorithmOidAndParameters(const Pkcs10CertReq* request, uint8_t* oid,
                                                       uint32_t* oidSize, uint8_t* params, uint32_t* paramsSize) {
  void* algorithm = signature_algorithm_of(request);
  // Null means either no request or an empty algorithm slot; both are reported as absent.
  if (algorithm == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_algorithm_identifier(algorithm, oid, oidSize, params, paramsSize);
}

int SetPKCS10CertReqSignatureAlgorithmOidAndParameters(Pkcs10CertReq* request, const uint8_t* oid,
                                                       const uint8_t* params, uint32_t length) {
  void* algorithm = signature_algorithm_of(request);
  // As with the key algorithm, the existing record is filled in place, so an empty slot is an
  // error and not a reason to allocate.
  if (algorithm == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_algorithm_identifier(algorithm, oid, params, length);
}

int SetPKCS10CertReqGostR34102001SignatureAlgorithmIdAndParameters(Pkcs10CertReq* request, int algorithmId,
                                                                   int8_t mode, int publicKeyParamSetId,
                                                                   int digestParamSetId, int encryptionParamSetId) {
  void* algorithm = signature_algorithm_of(request);
  if (algorithm == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_gost_algorithm_identifier(algorithm, algorithmId, mode, publicKeyParamSetId, digestParamSetId,
                                             encryptionParamSetId);
}

int SetPKCS10CertReqGostR34102001SignatureAlgorithmID(Pkcs10CertReq* request, int algorithmId, int mode) {
  // Just the low byte counts, read as signed: 0x1FF and 0xFF both become -1. The check below and
  // the call after it use this narrowed value.
  const auto low = static_cast<int8_t>(mode & 0xFF);
  // This short form has no arguments for parameter sets, so it accepts just the two modes that go
  // without them; another mode needs the longer function.
  if (low != asn1::kGostParamsNull && low != asn1::kGostParamsAbsent) return ASN1_ERR_PARAM;
  // The three zeros fill the parameter set positions, which the caller of this form cannot supply.
  return SetPKCS10CertReqGostR34102001SignatureAlgorithmIdAndParameters(request, algorithmId, low, 0, 0, 0);
}

}  // extern "C"
