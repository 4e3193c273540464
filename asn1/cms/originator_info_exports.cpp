// Exports of an EnvelopedData's originatorInfo: its certificate and
// revocation sets, kept as SignedData keeps its own. The originatorInfo is
// made by the first element added and goes with the last list removed.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/cms_element_sets.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/enveloped_types.h"
#include "asn1/engine/engine.h"
#include "asn1/values/list_slot.h"

namespace {

using asn1::ElementSet;
using asn1::record_slots;

// The slot holds null while there is no originatorInfo. Its address is returned so that
// add_element can fill it and drop_originator can clear it.
void** originator_slot(const CmsEnvelopedData* env) { return &record_slots(env)[asn1::kOriginatorInfo]; }

// The same number indexes the record's slots and the descriptor's members, so set_slot and
// set_descriptor always speak of the same list.
uint32_t member_of(ElementSet set) {
  return set == ElementSet::kCertificates ? asn1::kOriginatorCertificates : asn1::kOriginatorCrls;
}

// The set's slot inside the originatorInfo record.
Asn1List** set_slot(void** originator, ElementSet set) {
  // The record must exist: callers test originator for null before they come here.
  return reinterpret_cast<Asn1List**>(&originator[member_of(set)]);
}

const Asn1TypeDescriptor* set_descriptor(ElementSet set) {
  return asn1::kOriginatorInfoDescriptor.members[member_of(set)];
}

// The slot is cleared after the free because each function here takes a non-null slot as a live
// record.
void drop_originator(CmsEnvelopedData* env) {
  asn1::free_value(&asn1::kOriginatorInfoDescriptor, *originator_slot(env));
  *originator_slot(env) = nullptr;
}

// A missing originatorInfo counts as 0 elements and is not an error; only null arguments are.
int count_of(const CmsEnvelopedData* env, ElementSet set, uint32_t* count) {
  if (env == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  auto** originator = static_cast<void**>(*originator_slot(env));
  *count = originator == nullptr ? 0 : asn1::slot_count(set_slot(originator, set));
  return ASN1_OK;
}

int get_element(const CmsEnvelopedData* env, ElementSet set, uint32_t index, uint8_t* kind, uint8_t* out,
                uint32_t* size) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  auto** originator = static_cast<void**>(*originator_slot(env));
  // Without an originatorInfo there is no list slot to point to, so get_set_element gets null and
  // picks the result for that case.
  return asn1::get_set_element(originator == nullptr ? nullptr : set_slot(originator, set), set, index, kind, out,
                               size);
}

// Adds the element's bytes (already checked), making the originatorInfo;
// certificates already there are not added again.
int add_element(CmsEnvelopedData* env, ElementSet set, const std::vector<uint8_t>& bytes) {
  // Must be read before record_in_slot fills the slot, or the rollback below could not tell a new
  // record from an old one.
  const bool made = *originator_slot(env) == nullptr;
  void** originator = asn1::record_in_slot(originator_slot(env), &asn1::kOriginatorInfoDescriptor);
  if (originator == nullptr) return ASN1_ERR_NO_MEMORY;
  // Adding a certificate twice succeeds and leaves the count unchanged. Revocation elements skip
  // this test and are appended each time.
  if (set == ElementSet::kCertificates && asn1::set_holds(*set_slot(originator, set), bytes)) return ASN1_OK;
  const int result = asn1::append_set_element(set_descriptor(set), set_slot(originator, set), bytes);
  // Only a record made by this call is dropped. One that was there before may hold elements of
  // either set, which a failed append must not take away.
  if (result != ASN1_OK && made) drop_originator(env);
  return result;
}

int remove_set(CmsEnvelopedData* env, ElementSet set) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  auto** originator = static_cast<void**>(*originator_slot(env));
  // Removing from an absent originatorInfo is a success, so the call can be repeated.
  if (originator == nullptr) return ASN1_OK;
  asn1::empty_list_slot(set_descriptor(set), set_slot(originator, set));
  // The record goes only when both lists are empty. With 2 certificates and 1 CRL, removing the
  // certificates keeps it for the CRL; removing the CRLs then drops it.
  if (asn1::slot_count(set_slot(originator, ElementSet::kCertificates)) == 0 &&
      asn1::slot_count(set_slot(originator, ElementSet::kRevocations)) == 0)
    drop_originator(env);
  return ASN1_OK;
}

}  // namespace

extern "C" {

int GetCmsEnvelopedDataCertificatesCount(const CmsEnvelopedData* env, uint32_t* count) {
  return count_of(env, ElementSet::kCertificates, count);
}

int GetCmsEnvelopedDataEncodedCertificate(const CmsEnvelopedData* env, uint32_t index, uint8_t* kind, uint8_t* out,
                                          uint32_t* size) {
  return get_element(env, ElementSet::kCertificates, index, kind, out, size);
}

// The element is checked and put into bytes before add_element runs, so rejected input never
// creates an originatorInfo.
int AddCmsEnvelopedDataEncodedCertificate(CmsEnvelopedData* env, int kind, const uint8_t* data, uint32_t length) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> bytes;
    // The error code passed in is ASN1_ERR_CHOICE, where the SignedData exports pass
    // ASN1_ERR_PARAM to the same helper. Callers can see the difference, so keep it if the two are
    // ever merged.
    const int result = asn1::certificate_element(kind, data, length, ASN1_ERR_CHOICE, &bytes);
    if (result != ASN1_OK) return result;
    return add_element(env, ElementSet::kCertificates, bytes);
  } catch (const std::bad_alloc&) {
    // The vector can throw, and an exception must not leave a C export.
    return ASN1_ERR_NO_MEMORY;
  }
}

int RemoveCmsEnvelopedDataCertificates(CmsEnvelopedData* env) { return remove_set(env, ElementSet::kCertificates); }

int GetCmsEnvelopedDataCrlsCount(const CmsEnvelopedData* env, uint32_t* count) {
  return count_of(env, ElementSet::kRevocations, count);
}

int GetCmsEnvelopedDataEncodedCrl(const CmsEnvelopedData* env, uint32_t index, uint8_t* kind, uint8_t* out,
                                  uint32_t* size) {
  return get_element(env, ElementSet::kRevocations, index, kind, out, size);
}

// Same path as for certificates, but through revocation_element, and without the search for
// duplicates in add_element.
int AddCmsEnvelopedDataEncodedCrl(CmsEnvelopedData* env, int kind, const uint8_t* data, uint32_t length) {
  if (env == nullptr) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> bytes;
    const int result = asn1::revocation_element(kind, data, length, ASN1_ERR_CHOICE, &bytes);
    if (result != ASN1_OK) return result;
    return add_element(env, ElementSet::kRevocations, bytes);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int RemoveCmsEnvelopedDataCrls(CmsEnvelopedData* env) { return remove_set(env, ElementSet::kRevocations); }

}  // extern "C"
