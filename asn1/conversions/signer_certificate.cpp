// Whether a SignerInfo's signer identifier names a certificate.
#include <cstring>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"

namespace {

constexpr uint32_t kSerialBuffer = 64;
constexpr uint32_t kKeyIdBuffer = 32;

// The buffers here are local, so a "buffer too small" result would mislead the caller, who passed
// none; it becomes "too long".
int too_long(int result) { return result == ASN1_ERR_BUFFER ? ASN1_ERR_TOO_LONG : result; }

// Sizes are compared first, so memcmp never reads past the shorter value.
bool same(const uint8_t* a, uint32_t a_size, const uint8_t* b, uint32_t b_size) {
  return a_size == b_size && std::memcmp(a, b, a_size) == 0;
}

}  // namespace

// Matches by whichever form the signer identifier takes: subject key identifier, or serial number
// and issuer name. ASN1_OK means the certificate is the one named.
extern "C" int CompareSignerInfoAndCertificate(CmsSignerInfo* si, Certificate* certificate) {
  if (si == nullptr || certificate == nullptr) return ASN1_ERR_PARAM;
  X509Name* issuer = nullptr;
  uint8_t serial[kSerialBuffer], key_id[kKeyIdBuffer];
  uint32_t serial_size = sizeof serial, key_id_size = sizeof key_id;
  int result = too_long(GetCmsSignerInfoSignerIdentifier(si, &issuer, serial, &serial_size, key_id, &key_id_size));
  if (result != ASN1_OK) return result;
  // No issuer name means that the identifier is a key identifier, and only key_id was filled in
  // for it.
  if (issuer == nullptr) {
    uint8_t subject_key_id[kKeyIdBuffer];
    uint32_t size = sizeof subject_key_id;
    result = GetCertificateSubjectKeyIdentifier(certificate, subject_key_id, &size);
    if (result == ASN1_ERR_BUFFER) return ASN1_ERR_TOO_LONG;
    // A certificate without the extension is not the one named.
    if (result != ASN1_OK) return ASN1_ERR_DIFFERENT;
    return same(key_id, key_id_size, subject_key_id, size) ? ASN1_OK : ASN1_ERR_DIFFERENT;
  }
  uint8_t certificate_serial[kSerialBuffer];
  uint32_t size = sizeof certificate_serial;
  result = too_long(GetCertificateSerialNumber(certificate, certificate_serial, &size));
  if (result != ASN1_OK) return result;
  // The serial is the cheap test and settles most mismatches; names are compared only when the
  // serials agree byte for byte.
  if (!same(serial, serial_size, certificate_serial, size)) return ASN1_ERR_DIFFERENT;
  X509Name* certificate_issuer = nullptr;
  result = GetCertificateIssuer(certificate, &certificate_issuer);
  if (result != ASN1_OK) return result;
  return CompareX509Names(issuer, certificate_issuer);
}
