// Exports of a certificate's validity: times as LibraryTime, and the setters
// that take seconds since 1970.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/certificate_types.h"
#include "asn1/engine/engine.h"
#include "asn1/time/library_time.h"
#include "asn1/time/unix_time.h"

namespace {

using asn1::tbs_certificate_of;

// `which` indexes the member slots of the Validity record directly, so it must be kNotBefore or
// kNotAfter. A null `out` gives 32 before the certificate is looked at; a missing certificate,
// Validity or time gives 311.
int validity_time(const Certificate* certificate, uint32_t which, LibraryTime* out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr || tbs[asn1::kTbsValidity] == nullptr) return ASN1_ERR_ABSENT;
  const auto* time = static_cast<const Asn1ChoiceValue*>(static_cast<void**>(tbs[asn1::kTbsValidity])[which]);
  // A Time is a CHOICE, so its wrapper can be present with no alternative in it; both cases count
  // as absent.
  if (time == nullptr || time->value == nullptr) return ASN1_ERR_ABSENT;
  return asn1::time_from_value(time, out);
}

int set_validity_time(Certificate* certificate, uint32_t which, const LibraryTime* time) {
  if (time == nullptr) return ASN1_ERR_PARAM;
  void** tbs = tbs_certificate_of(certificate);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  // A certificate that is built field by field may have no Validity yet; it is made here so that
  // the slot taken below exists.
  if (tbs[asn1::kTbsValidity] == nullptr) {
    const int result = asn1::create_value(&asn1::kValidityDescriptor, &tbs[asn1::kTbsValidity], true);
    if (result != ASN1_OK) return result;
  }
  Asn1ChoiceValue* value = nullptr;
  // The new time is made before the old one is freed, so a time that cannot be converted leaves
  // the old one in place.
  const int result = asn1::time_to_value(*time, &value);
  if (result != ASN1_OK) return result;
  void** slot = &static_cast<void**>(tbs[asn1::kTbsValidity])[which];
  asn1::free_value(&asn1::kTimeDescriptor, *slot);
  *slot = value;
  return ASN1_OK;
}

// For example, 86400 becomes 2 January 1970, 00:00:00. Seconds that cannot be turned into a
// LibraryTime give 32, even when the certificate is missing too.
int set_validity_seconds(Certificate* certificate, uint32_t which, int64_t seconds) {
  LibraryTime time;
  if (!asn1::library_time_from_unix(seconds, &time)) return ASN1_ERR_PARAM;
  return set_validity_time(certificate, which, &time);
}

}  // namespace

extern "C" {

int GetCertificateValidNotBefore(const Certificate* certificate, LibraryTime* out) {
  return validity_time(certificate, asn1::kNotBefore, out);
}

int GetCertificateValidNotAfter(const Certificate* certificate, LibraryTime* out) {
  return validity_time(certificate, asn1::kNotAfter, out);
}

int SetCertificateValidNotBefore(Certificate* certificate, const LibraryTime* time) {
  return set_validity_time(certificate, asn1::kNotBefore, time);
}

int SetCertificateValidNotAfter(Certificate* certificate, const LibraryTime* time) {
  return set_validity_time(certificate, asn1::kNotAfter, time);
}

int SetCertificateValidNotBefore_t(Certificate* certificate, int64_t seconds) {
  return set_validity_seconds(certificate, asn1::kNotBefore, seconds);
}

int SetCertificateValidNotAfter_t(Certificate* certificate, int64_t seconds) {
  return set_validity_seconds(certificate, asn1::kNotAfter, seconds);
}

}  // extern "C"
