// Exports of whole CRLs and of their own fields: version, algorithm,
// signature, issuer, update times.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/authority_key_identifier.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/crl/crl_types.h"
#include "asn1/engine/engine.h"
#include "asn1/names/name_field.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/oid/gost_parameters.h"
#include "asn1/time/library_time.h"

namespace {

using asn1::kCertificateListDescriptor;
using asn1::signed_body_of;

// Versions are stored one below their name, so v1 is 0 and v2 is 1.
constexpr uint32_t kHighestVersion = 1;  // v2

// Shared reader for thisUpdate and nextUpdate; field is the slot's index in the signed body. A
// missing body, an empty slot and a choice without a value all come back as ASN1_ERR_ABSENT.
int time_field(const X509Crl* crl, uint32_t field, LibraryTime* out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  void** tbs = signed_body_of(crl);
  const auto* time = tbs == nullptr ? nullptr : static_cast<const Asn1ChoiceValue*>(tbs[field]);
  if (time == nullptr || time->value == nullptr) return ASN1_ERR_ABSENT;
  return asn1::time_from_value(time, out);
}

// Shared writer for both update times. The new value is made before the old one is freed, so a
// time that cannot be converted leaves the CRL unchanged.
int set_time_field(X509Crl* crl, uint32_t field, const LibraryTime* time) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  Asn1ChoiceValue* value = nullptr;
  const int result = asn1::time_to_value(*time, &value);
  if (result != ASN1_OK) return result;
  asn1::free_value(&asn1::kTimeDescriptor, tbs[field]);
  // The body takes ownership of the new node, which is later released by the next set, by
  // RemoveX509CrlNextUpdate or with the whole CRL.
  tbs[field] = value;
  return ASN1_OK;
}

}  // namespace

extern "C" {

int CreateX509Crl(X509Crl** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kCertificateListDescriptor, reinterpret_cast<void**>(out), true);
}

// Releases the record as the descriptor lays it out. Handles from GetX509CrlExtensions point into
// the signed body, so they must not be used afterwards.
int FreeX509Crl(X509Crl* crl) {
  asn1::free_value(&kCertificateListDescriptor, crl);
  return ASN1_OK;
}

int DecodeX509Crl(const uint8_t* data, uint32_t length, X509Crl** out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  uint32_t consumed;
  // These functions have C linkage and may be called from code that knows no C++ exceptions, so
  // running out of memory is turned into a result code here and in the encoders below.
  try {
    return asn1::decode_value(data, length, &kCertificateListDescriptor, reinterpret_cast<void**>(out), &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int EncodeX509Crl(const X509Crl* crl, uint8_t* out, uint32_t* size) {
  try {
    return asn1::encode_size_query(crl, &kCertificateListDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Encodes only the signed body, the bytes a CRL's signature is computed over. They are made from
// the record as it stands now, so the body's fields must be set before these bytes are taken for
// signing; any later change to them calls for a new signature.
int GetX509CrlToBeSignedPart(const X509Crl* crl, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  try {
    return asn1::encode_size_query(tbs, &asn1::kTbsCertListDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int GetX509CrlVersion(const X509Crl* crl, int* version) { return asn1::signed_record_version(crl, version); }

// The highest version allowed is 1, that is v2, the last one X.509 defines for CRLs.
int SetX509CrlVersion(X509Crl* crl, uint32_t version) {
  return asn1::set_signed_record_version(crl, version, kHighestVersion);
}

// The algorithm is read from the signed body's own signature field, not from the one that stands
// beside the signature value.
int GetX509CrlSignatureAlgorithmOidAndParameters(const X509Crl* crl, uint8_t* oid, uint32_t* oidSize,
                                                 uint8_t* params, uint32_t* paramsSize) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_algorithm_identifier(tbs[asn1::kCrlSignature], oid, oidSize, params, paramsSize);
}

int SetX509CrlSignatureAlgorithmOidAndParameters(X509Crl* crl, const uint8_t* oid, const uint8_t* params,
                                                 uint32_t length) {
  return asn1::set_signed_record_algorithm(crl, asn1::kCrlSignature, oid, params, length);
}

// The three set ids select the parameters to be written;
// SetX509CrlGostR34102001SignatureAlgorithmID is the short form for the modes that need none.
int SetX509CrlGostR34102001SignatureAlgorithmIDAndParameters(X509Crl* crl, int algorithmId, int8_t mode,
                                                             int publicKeyParamSetId, int digestParamSetId,
                                                             int encryptionParamSetId) {
  return asn1::set_signed_record_gost_algorithm(crl, asn1::kCrlSignature, algorithmId, mode, publicKeyParamSetId,
                                                digestParamSetId, encryptionParamSetId);
}

int SetX509CrlGostR34102001SignatureAlgorithmID(X509Crl* crl, int algorithmId, int mode) {
  // Only the low byte of mode counts, taken as signed: 0x1FF becomes 0xFF and so -1.
  const auto low = static_cast<int8_t>(mode & 0xFF);
  // With no set ids among its arguments, this function accepts just the null and absent parameter
  // modes; the zeros passed below fill the places of the ids.
  if (low != asn1::kGostParamsNull && low != asn1::kGostParamsAbsent) return ASN1_ERR_PARAM;
  return asn1::set_signed_record_gost_algorithm(crl, asn1::kCrlSignature, algorithmId, low, 0, 0, 0);
}

int GetX509CrlSignature(const X509Crl* crl, uint8_t* out, uint32_t* size) {
  return asn1::signed_record_signature(crl, out, size);
}

int SetX509CrlSignature(X509Crl* crl, const uint8_t* bytes, uint32_t length) {
  return asn1::set_signed_record_signature(crl, bytes, length);
}

int GetX509CrlIssuer(X509Crl* crl, X509Name** out) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  // The slot's address is passed, not its content, so the name is reached through its place in the
  // body.
  return asn1::name_field(&tbs[asn1::kCrlIssuer], out);
}

int SetX509CrlIssuer(X509Crl* crl, const X509Name* name) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_name_field(&tbs[asn1::kCrlIssuer], name);
}

int GetX509CrlThisUpdate(const X509Crl* crl, LibraryTime* out) { return time_field(crl, asn1::kCrlThisUpdate, out); }

int SetX509CrlThisUpdate(X509Crl* crl, const LibraryTime* time) {
  return set_time_field(crl, asn1::kCrlThisUpdate, time);
}

// nextUpdate is optional in a CRL, so ASN1_ERR_ABSENT is an ordinary answer here and need not mean
// a damaged record.
int GetX509CrlNextUpdate(const X509Crl* crl, LibraryTime* out) { return time_field(crl, asn1::kCrlNextUpdate, out); }

int SetX509CrlNextUpdate(X509Crl* crl, const LibraryTime* time) {
  return set_time_field(crl, asn1::kCrlNextUpdate, time);
}

// Freeing the value and clearing the slot leaves the field out of the CRL. Removing a field that
// is already absent also returns ASN1_OK, while a CRL without a signed body does not.
int RemoveX509CrlNextUpdate(X509Crl* crl) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  asn1::free_value(&asn1::kTimeDescriptor, tbs[asn1::kCrlNextUpdate]);
  // The null marks the field as absent for time_field and keeps a later set or free from releasing
  // the old node again.
  tbs[asn1::kCrlNextUpdate] = nullptr;
  return ASN1_OK;
}

// Returns the address of the extensions slot, so a CRL that has no extensions yet still gives a
// usable handle. The handle belongs to the CRL and is valid only as long as its signed body.
int GetX509CrlExtensions(X509Crl* crl, X509Extensions** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  *out = reinterpret_cast<Asn1List**>(&tbs[asn1::kCrlExtensions]);
  return ASN1_OK;
}

// Takes the identifier's data from the issuer's certificate; SetX509CrlAuthorityKeyIdentifier2
// takes the same parts one by one. Both pass the slot's address, so the extension list can be put
// in place where there was none.
int SetX509CrlAuthorityKeyIdentifier(X509Crl* crl, const Certificate* issuerCertificate) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_authority_key_identifier_from(reinterpret_cast<Asn1List**>(&tbs[asn1::kCrlExtensions]),
                                                 issuerCertificate);
}

int SetX509CrlAuthorityKeyIdentifier2(X509Crl* crl, const uint8_t* keyId, uint32_t keyIdLength,
                                      const X509Name* issuer, const uint8_t* serial, uint32_t serialLength) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_authority_key_identifier(reinterpret_cast<Asn1List**>(&tbs[asn1::kCrlExtensions]), keyId,
                                            keyIdLength, issuer, serial, serialLength);
}

}  // extern "C"
