// Exports of a certificate's algorithms and public key, and the codecs of
// GOST R 34.10-2001 public keys (RFC 4491: the key is the DER of an OCTET
// STRING placed in the subjectPublicKey BIT STRING).
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/certificates/public_key_info.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/algorithm_identifier.h"
#include "asn1/oid/gost_parameters.h"
#include "asn1/oid/oid_tables.h"

namespace {

using asn1::tbs_certificate_of;

// Null covers two cases that callers do not tell apart: no body, and a body without key
// information. The result is indexed with the kSpki constants.
void** spki_of(const Certificate* certificate) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return nullptr;
  return static_cast<void**>(tbs[asn1::kTbsSubjectPublicKeyInfo]);
}

}  // namespace

extern "C" {

// Reads the algorithm inside the signed part, not the one that stands beside the signature in the
// outer certificate. X.509 requires the two to be the same.
int GetCertificateSignatureAlgorithmOidAndParameters(const Certificate* certificate, uint8_t* oid,
                                                     uint32_t* oidSize, uint8_t* params, uint32_t* paramsSize) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_algorithm_identifier(tbs[asn1::kTbsSignature], oid, oidSize, params, paramsSize);
}

// Goes through the helper for signed records, with the index of the algorithm field inside the
// body, where the getter reads that field directly.
int SetCertificateSignatureAlgorithmOidAndParameters(Certificate* certificate, const uint8_t* oid,
                                                     const uint8_t* params, uint32_t length) {
  return asn1::set_signed_record_algorithm(certificate, asn1::kTbsSignature, oid, params, length);
}

int SetCertificateGostR34102001SignatureAlgorithmIDAndParameters(Certificate* certificate, int algorithmId,
                                                                 int8_t mode, int publicKeyParamSetId,
                                                                 int digestParamSetId, int encryptionParamSetId) {
  return asn1::set_signed_record_gost_algorithm(certificate, asn1::kTbsSignature, algorithmId, mode,
                                                publicKeyParamSetId, digestParamSetId, encryptionParamSetId);
}

int SetCertificateGostR34102001SignatureAlgorithmID(Certificate* certificate, int algorithmId, int mode) {
  // Only the low byte of mode counts, read as signed: 0x1FF becomes 0xFF, which is -1, and 0x100
  // becomes 0.
  const auto low = static_cast<int8_t>(mode & 0xFF);
  // This form has no parameter set arguments, so only the two modes that need none are let
  // through. The three zeros passed below are just fillers.
  if (low != asn1::kGostParamsNull && low != asn1::kGostParamsAbsent) return ASN1_ERR_PARAM;
  return asn1::set_signed_record_gost_algorithm(certificate, asn1::kTbsSignature, algorithmId, low, 0, 0, 0);
}

int GetCertificatePublicKeyAlgorithmOidAndParameters(const Certificate* certificate, uint8_t* oid,
                                                     uint32_t* oidSize, uint8_t* params, uint32_t* paramsSize) {
  void** spki = spki_of(certificate);
  if (spki == nullptr) return ASN1_ERR_ABSENT;
  return asn1::get_algorithm_identifier(spki[asn1::kSpkiAlgorithm], oid, oidSize, params, paramsSize);
}

// Changes the algorithm only. The key bits stay as they are, so a change of key type needs
// SetCertificatePublicKey or its GOST form as well.
int SetCertificatePublicKeyAlgorithmOidAndParameters(Certificate* certificate, const uint8_t* oid,
                                                     const uint8_t* params, uint32_t length) {
  void** spki = spki_of(certificate);
  if (spki == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_algorithm_identifier(spki[asn1::kSpkiAlgorithm], oid, params, length);
}

int SetCertificatePublicKeyAlgorithmIdAndParameters(Certificate* certificate, int algorithmId, const uint8_t* params,
                                                    uint32_t length) {
  uint8_t oid[asn1::kPrefixedOidCapacity];
  // The lookup comes before the certificate is touched, so an unknown id leaves it unchanged.
  const int result = asn1::find_oid_by_id(asn1::kAlgorithmTable, algorithmId, oid);
  if (result != ASN1_OK) return result;
  return SetCertificatePublicKeyAlgorithmOidAndParameters(certificate, oid, params, length);
}

int SetCertificateGostR34102001PublicKeyAlgorithmIdAndParameters(Certificate* certificate, int algorithmId,
                                                                 int8_t mode, int publicKeyParamSetId,
                                                                 int digestParamSetId, int encryptionParamSetId) {
  void** spki = spki_of(certificate);
  if (spki == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_gost_algorithm_identifier(spki[asn1::kSpkiAlgorithm], algorithmId, mode, publicKeyParamSetId,
                                             digestParamSetId, encryptionParamSetId);
}

// Gives the contents of the BIT STRING as they stand. SetCertificateSubjectKeyIdentifier hashes
// exactly what this returns, so a change here would change the identifiers.
int GetCertificatePublicKey(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  return asn1::spki_public_key(spki_of(certificate), out, size);
}

int SetCertificatePublicKey(Certificate* certificate, const uint8_t* bytes, uint32_t length) {
  return asn1::set_spki_public_key(spki_of(certificate), bytes, length);
}

// For GOST keys, whose bits hold a further OCTET STRING, as against GetCertificatePublicKey, which
// treats the bits as plain bytes.
int GetCertificatePublicKeyGostR3410(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  return asn1::spki_gost_public_key(spki_of(certificate), out, size);
}

int SetCertificateGostR34102001PublicKey(Certificate* certificate, const uint8_t* key, uint32_t length) {
  return asn1::set_spki_gost_public_key(spki_of(certificate), key, length);
}

// Wraps a raw key in the OCTET STRING that goes into the key bits. A 64-byte key gives 66 bytes:
// 04 40 and then the key.
int EncodeGostR34102001PublicKey(const uint8_t* key, uint32_t length, uint8_t* out, uint32_t* size) {
  // A null key is accepted with length 0 and encodes as an empty OCTET STRING, 04 00.
  if ((key == nullptr && length != 0) || size == nullptr) return ASN1_ERR_PARAM;
  // The value borrows the caller's bytes and lives on the stack, so it must not be passed to
  // free_value. The cast only satisfies the field's type; encoding reads the bytes.
  Asn1ScalarValue value = {ASN1_KIND_OCTET_STRING, length, const_cast<uint8_t*>(key)};
  try {
    return asn1::encode_size_query(&value, &asn1::kPublicKeyOctetsDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int DecodePublicKeyGostR34102001(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  if (data == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // Starts as null because the handler below frees it even when the exception came before anything
  // was decoded.
  void* value = nullptr;
  uint32_t consumed;
  try {
    int result = asn1::decode_value(data, length, &asn1::kPublicKeyOctetsDescriptor, &value, &consumed);
    if (result != ASN1_OK) return result;
    const auto* octets = static_cast<const Asn1ScalarValue*>(value);
    // The bytes belong to the decoded value, so they are copied out before it is freed. Its result
    // is kept and returned afterwards, so a short buffer does not leak the value.
    result = asn1::size_query(octets->bytes, octets->length, out, size);
    asn1::free_value(&asn1::kPublicKeyOctetsDescriptor, value);
    return result;
  } catch (const std::bad_alloc&) {
    asn1::free_value(&asn1::kPublicKeyOctetsDescriptor, value);
    return ASN1_ERR_NO_MEMORY;
  }
}

// Splits encoded key information into algorithm, key bits and parameters. The three sizes are
// required, while the three buffers are not tested for null, which lets a caller ask for sizes
// first.
int DecodeSubjectPublicKeyInfo(const uint8_t* data, uint32_t length, uint8_t* oid, uint32_t* oidSize, uint8_t* key,
                               uint32_t* keySize, uint8_t* params, uint32_t* paramsSize) {
  if (data == nullptr || oidSize == nullptr || keySize == nullptr || paramsSize == nullptr) return ASN1_ERR_PARAM;
  void* value = nullptr;
  uint32_t consumed;
  try {
    int result = asn1::decode_value(data, length, &asn1::kSubjectPublicKeyInfoDescriptor, &value, &consumed);
    if (result != ASN1_OK) return result;
    auto** spki = static_cast<void**>(value);
    const auto* bits = static_cast<const Asn1BitStringValue*>(spki[asn1::kSpkiPublicKey]);
    // The OID and the parameters are asked for in separate calls, and no result is looked at until
    // the key is done too. One short buffer thus does not keep the other sizes from being asked
    // for.
    const int identifier = asn1::get_algorithm_identifier(spki[asn1::kSpkiAlgorithm], oid, oidSize, nullptr, nullptr);
    const int parameters = asn1::get_algorithm_identifier(spki[asn1::kSpkiAlgorithm], nullptr, nullptr, params,
                                                          paramsSize);
    const int key_result = asn1::size_query(bits->bytes, bits->length, key, keySize);
    asn1::free_value(&asn1::kSubjectPublicKeyInfoDescriptor, value);
    // When several parts fail, the key's code wins, then that of the parameters, then that of the
    // OID. A caller that gets an error should therefore check all three sizes.
    if (key_result != ASN1_OK) return key_result;
    return parameters != ASN1_OK ? parameters : identifier;
  } catch (const std::bad_alloc&) {
    asn1::free_value(&asn1::kSubjectPublicKeyInfoDescriptor, value);
    return ASN1_ERR_NO_MEMORY;
  }
}

}  // extern "C"
