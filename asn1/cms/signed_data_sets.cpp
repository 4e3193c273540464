// Exports of a SignedData's certificates and revocation lists.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/cms_element_sets.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/values/list_slot.h"

namespace {

using asn1::ElementSet;
using asn1::record_slots;

// The lists are slots of the SignedData record itself, so there is no inner record to make or
// drop, as there is for an originatorInfo.
Asn1List** slot_of(const CmsSignedData* sd, asn1::SignedDataField field) {
  return reinterpret_cast<Asn1List**>(&record_slots(sd)[field]);
}

// Takes the same field as slot_of; the two must be called with the same one, or a list would be
// handled with the other set's element type.
const Asn1TypeDescriptor* set_descriptor(asn1::SignedDataField field) {
  return asn1::kSignedDataDescriptor.members[field];
}

int count_of(const CmsSignedData* sd, asn1::SignedDataField field, uint32_t* count) {
  if (sd == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = asn1::slot_count(slot_of(sd, field));
  return ASN1_OK;
}

// Removing a set that is already absent also returns ASN1_OK.
int remove_set(CmsSignedData* sd, asn1::SignedDataField field) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  asn1::empty_list_slot(set_descriptor(field), slot_of(sd, field));
  return ASN1_OK;
}

}  // namespace

extern "C" {

int GetCmsSignedDataCertificatesCount(const CmsSignedData* sd, uint32_t* count) {
  return count_of(sd, asn1::kCertificates, count);
}

int GetCmsSignedDataEncodedCertificate(const CmsSignedData* sd, uint32_t index, uint8_t* kind, uint8_t* out,
                                       uint32_t* size) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  // The field finds the list and the ElementSet tells get_set_element which kinds of element it
  // holds, so the two arguments must name the same set.
  return asn1::get_set_element(slot_of(sd, asn1::kCertificates), ElementSet::kCertificates, index, kind, out, size);
}

// certificate_element checks the input and fills bytes, then the list is searched, and only a new
// certificate is appended. The list is untouched until the input has passed.
int AddCmsSignedDataEncodedCertificate(CmsSignedData* sd, int kind, const uint8_t* data, uint32_t length) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> bytes;
    const int result = asn1::certificate_element(kind, data, length, ASN1_ERR_PARAM, &bytes);
    if (result != ASN1_OK) return result;
    // A certificate already present is a success, not an error, so the count may stay the same
    // after ASN1_OK.
    if (asn1::set_holds(*slot_of(sd, asn1::kCertificates), bytes)) return ASN1_OK;
    return asn1::append_set_element(set_descriptor(asn1::kCertificates), slot_of(sd, asn1::kCertificates), bytes);
  } catch (const std::bad_alloc&) {
    // Running out of memory while bytes is built becomes a result code, since C callers cannot
    // catch an exception.
    return ASN1_ERR_NO_MEMORY;
  }
}

int RemoveCmsSignedDataCertificates(CmsSignedData* sd) { return remove_set(sd, asn1::kCertificates); }

int GetCmsSignedDataCrlsCount(const CmsSignedData* sd, uint32_t* count) { return count_of(sd, asn1::kCrls, count); }

int GetCmsSignedDataEncodedCrl(const CmsSignedData* sd, uint32_t index, uint8_t* kind, uint8_t* out,
                               uint32_t* size) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  return asn1::get_set_element(slot_of(sd, asn1::kCrls), ElementSet::kRevocations, index, kind, out, size);
}

// Unlike certificates, revocation elements are not compared with those present: adding the same
// CRL twice to an empty set gives a count of 2.
int AddCmsSignedDataEncodedCrl(CmsSignedData* sd, int kind, const uint8_t* data, uint32_t length) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> bytes;
    const int result = asn1::revocation_element(kind, data, length, ASN1_ERR_PARAM, &bytes);
    if (result != ASN1_OK) return result;
    return asn1::append_set_element(set_descriptor(asn1::kCrls), slot_of(sd, asn1::kCrls), bytes);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Empties only the revocation list; the certificates are in another slot and stay.
int RemoveCmsSignedDataCrls(CmsSignedData* sd) { return remove_set(sd, asn1::kCrls); }

}  // extern "C"
