// Exports of whole certificates and of their plain fields: version, serial
// number, names, unique identifiers, signature.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_field.h"

namespace {

using asn1::kCertificateDescriptor;
using asn1::tbs_certificate_of;

// Versions are stored counting from zero, so v1 is 0 and 2 is the highest value
// SetCertificateVersion names as allowed.
constexpr uint32_t kHighestVersion = 2;  // v3

// Serves both unique identifier getters; field is the member's index in the to-be-signed part. An
// optional member that was not present is a null pointer there, which gives the same answer as a
// certificate without a body.
int unique_id(const void* certificate, uint32_t field, uint8_t* out, uint32_t* size, uint8_t* unused_bits) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr || tbs[field] == nullptr) return ASN1_ERR_ABSENT;
  const auto* bits = static_cast<const Asn1BitStringValue*>(tbs[field]);
  // Written before the size query, so a caller that only asks for the size, or whose buffer is too
  // short, still learns the number of unused bits. The pointer itself is optional.
  if (unused_bits != nullptr) *unused_bits = bits->unusedBits;
  return asn1::size_query(bits->bytes, bits->length, out, size);
}

// Serves both unique identifier setters. Null bytes remove the field: bits stays null, and length
// and unused_bits are not looked at. A non-null pointer with length 0 stores an empty bit string
// instead, so the two cases are not the same.
int set_unique_id(void* certificate, uint32_t field, const uint8_t* bytes, uint32_t length, uint8_t unused_bits) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  Asn1BitStringValue* bits = nullptr;
  if (bytes != nullptr) {
    // Unused bits are counted within the last byte, so they run from 0 to 7, and a string with no
    // bytes cannot have them.
    if (unused_bits > 7 || (length == 0 && unused_bits != 0)) return ASN1_ERR_PARAM;
    bits = asn1::new_bit_string(unused_bits, bytes, length);
    if (bits == nullptr) return ASN1_ERR_NO_MEMORY;
    // DER wants the unused bits to be zero. With unused_bits = 3, 0xFF << 3 is 0x7F8, which the
    // cast cuts to 0xF8, so the low three bits of the last byte are cleared. The length test keeps
    // the index from wrapping for an empty string.
    if (length != 0) bits->bytes[length - 1] &= static_cast<uint8_t>(0xFF << unused_bits);
  }
  // The old value goes only once the new one is complete, so a bad parameter or a failed
  // allocation leaves the certificate as it was.
  asn1::free_bit_string(static_cast<Asn1BitStringValue*>(tbs[field]));
  tbs[field] = bits;
  return ASN1_OK;
}

}  // namespace

extern "C" {

int CreateCertificate(Certificate** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kCertificateDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeCertificate(Certificate* certificate) {
  asn1::free_value(&kCertificateDescriptor, certificate);
  return ASN1_OK;
}

// Takes PEM as well as DER. The data pointer is not const, so a caller should not count on its
// buffer staying unchanged.
int DecodeCertificate(uint8_t* data, uint32_t length, Certificate** out) {
  return asn1::decode_pem_or_der(data, length, &kCertificateDescriptor, reinterpret_cast<void**>(out));
}

int EncodeCertificate(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  // The encoder can throw, and an exception must not cross the C boundary, so it becomes a result
  // code here.
  try {
    return asn1::encode_size_query(certificate, &kCertificateDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Gives the DER that the signature is computed over. It is encoded from the certificate's present
// values and not taken from the bytes it was decoded from, so a change made by a setter shows in
// the next call.
int GetCertificateToBeSignedPart(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  try {
    return asn1::encode_size_query(tbs, &asn1::kTbsCertificateDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Also GetPKCS10CertReqVersion and GetX509CrlVersion.
int GetCertificateVersion(const Certificate* certificate, int* version) {
  return asn1::signed_record_version(certificate, version);
}

int SetCertificateVersion(Certificate* certificate, uint32_t version) {
  return asn1::set_signed_record_version(certificate, version, kHighestVersion);
}

// Gives the content bytes of the INTEGER, without tag and length. A leading zero byte that keeps a
// serial number positive is part of them and counts in the size.
int GetCertificateSerialNumber(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr || tbs[asn1::kTbsSerialNumber] == nullptr) return ASN1_ERR_ABSENT;
  const auto* serial = static_cast<const Asn1ScalarValue*>(tbs[asn1::kTbsSerialNumber]);
  return asn1::size_query(serial->bytes, serial->length, out, size);
}

// The bytes are handed on as the INTEGER's content, and no sign byte is added here: a serial that
// starts with 0x80 or more reads as negative unless the caller puts 0x00 in front.
int SetCertificateSerialNumber(Certificate* certificate, const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr || length == 0) return ASN1_ERR_PARAM;
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  // Allocated before the old serial is freed, so running out of memory does not leave the
  // certificate without one.
  Asn1ScalarValue* serial = asn1::new_scalar(ASN1_KIND_INTEGER, bytes, length);
  if (serial == nullptr) return ASN1_ERR_NO_MEMORY;
  asn1::free_scalar(static_cast<Asn1ScalarValue*>(tbs[asn1::kTbsSerialNumber]));
  tbs[asn1::kTbsSerialNumber] = serial;
  return ASN1_OK;
}

int GetCertificateIssuer(Certificate* certificate, Asn1List** out) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::name_field(&tbs[asn1::kTbsIssuer], out);
}

int GetCertificateSubject(Certificate* certificate, Asn1List** out) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::name_field(&tbs[asn1::kTbsSubject], out);
}

// Hands over the address of the member and not its value, so that the name held by the certificate
// can itself be replaced.
int SetCertificateIssuer(Certificate* certificate, const Asn1List* name) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_name_field(&tbs[asn1::kTbsIssuer], name);
}

int SetCertificateSubject(Certificate* certificate, const Asn1List* name) {
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  return asn1::set_name_field(&tbs[asn1::kTbsSubject], name);
}

int GetCertificateIssuerUniqueId(const Certificate* certificate, uint8_t* out, uint32_t* size, uint8_t* unusedBits) {
  return unique_id(certificate, asn1::kTbsIssuerUniqueId, out, size, unusedBits);
}

int GetCertificateSubjectUniqueId(const Certificate* certificate, uint8_t* out, uint32_t* size, uint8_t* unusedBits) {
  return unique_id(certificate, asn1::kTbsSubjectUniqueId, out, size, unusedBits);
}

int SetCertificateIssuerUniqueId(Certificate* certificate, const uint8_t* bytes, uint32_t length, uint8_t unusedBits) {
  return set_unique_id(certificate, asn1::kTbsIssuerUniqueId, bytes, length, unusedBits);
}

int SetCertificateSubjectUniqueId(Certificate* certificate, const uint8_t* bytes, uint32_t length, uint8_t unusedBits) {
  return set_unique_id(certificate, asn1::kTbsSubjectUniqueId, bytes, length, unusedBits);
}

// Also GetPKCS10CertReqSignature.
int GetCertificateSignature(const Certificate* certificate, uint8_t* out, uint32_t* size) {
  return asn1::signed_record_signature(certificate, out, size);
}

// Also SetX509CrlSignature and SetPKCS10CertReqSignature.
int SetCertificateSignature(Certificate* certificate, const uint8_t* bytes, uint32_t length) {
  // Only stores a signature made elsewhere: the caller signs what GetCertificateToBeSignedPart
  // returns and passes the result in. Changing a signed field afterwards makes the stored
  // signature stale, so this belongs last.
  return asn1::set_signed_record_signature(certificate, bytes, length);
}

}  // extern "C"
