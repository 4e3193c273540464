// Exports of a CRL's revoked entries: counted, read by index, appended,
// cleared and removed.
#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/certificates/signed_record.h"
#include "asn1/crl/crl_types.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/time/library_time.h"

namespace {

using asn1::signed_body_of;

// Null has two meanings, a CRL without a signed body and a body without a revoked list; callers
// that must tell them apart ask signed_body_of again.
Asn1List* revoked_list(const X509Crl* crl) {
  void** tbs = signed_body_of(crl);
  return tbs == nullptr ? nullptr : static_cast<Asn1List*>(tbs[asn1::kCrlRevoked]);
}

// The entry's member slots: 311 without a list or record, 32 for an index
// past the list.
int entry_at(const X509Crl* crl, uint32_t index, void*** entry) {
  const Asn1List* list = revoked_list(crl);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  *entry = static_cast<void**>(list->items[index]);
  return *entry == nullptr ? ASN1_ERR_ABSENT : ASN1_OK;
}

// Builds an entry of three slots: serial, date and extensions, the last left unfilled. If either
// value cannot be made, the entry is freed together with what it already holds, so the caller gets
// a complete entry or null.
void** new_entry(const uint8_t* serial, uint32_t length, const LibraryTime& date) {
  auto** entry = static_cast<void**>(asn1::allocate_node(3 * sizeof(void*)));
  if (entry == nullptr) return nullptr;
  entry[asn1::kEntrySerial] = asn1::new_scalar(ASN1_KIND_INTEGER, serial, length);
  Asn1ChoiceValue* time = nullptr;
  if (entry[asn1::kEntrySerial] == nullptr || asn1::time_to_value(date, &time) != ASN1_OK) {
    asn1::free_value(&asn1::kRevokedEntryDescriptor, entry);
    return nullptr;
  }
  // The entry owns the time node from here on.
  entry[asn1::kEntryDate] = time;
  return entry;
}

}  // namespace

extern "C" {

int GetX509CrlRevokedCertificateCount(const X509Crl* crl, uint32_t* count) {
  if (count == nullptr) return ASN1_ERR_PARAM;
  // A missing body is an error, but a body without a revoked list is a valid CRL that revokes
  // nothing and counts 0.
  if (signed_body_of(crl) == nullptr) return ASN1_ERR_ABSENT;
  const Asn1List* list = revoked_list(crl);
  *count = list == nullptr ? 0 : list->count;
  return ASN1_OK;
}

int GetX509CrlRevokedCertificateSerialNumber(const X509Crl* crl, uint32_t index, uint8_t* out, uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  void** entry = nullptr;
  const int result = entry_at(crl, index, &entry);
  if (result != ASN1_OK) return result;
  const auto* serial = static_cast<const Asn1ScalarValue*>(entry[asn1::kEntrySerial]);
  if (serial == nullptr) return ASN1_ERR_ABSENT;
  return asn1::size_query(serial->bytes, serial->length, out, size);
}

int GetX509CrlRevokedCertificateRevokationDate(const X509Crl* crl, uint32_t index, LibraryTime* out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  void** entry = nullptr;
  const int result = entry_at(crl, index, &entry);
  if (result != ASN1_OK) return result;
  const auto* date = static_cast<const Asn1ChoiceValue*>(entry[asn1::kEntryDate]);
  // The date is a choice between time forms, so both the choice node and the value inside it must
  // be present.
  if (date == nullptr || date->value == nullptr) return ASN1_ERR_ABSENT;
  return asn1::time_from_value(date, out);
}

// Hands out the address of the entry's extensions slot, not the list in it, so the handle works
// even while the slot is null. It points into the entry and dies with it: clearing or removing the
// entries leaves it dangling.
int GetX509CrlRevokedCertificateExtensions(X509Crl* crl, uint32_t index, X509Extensions** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  void** entry = nullptr;
  const int result = entry_at(crl, index, &entry);
  if (result != ASN1_OK) return result;
  *out = reinterpret_cast<Asn1List**>(&entry[asn1::kEntryExtensions]);
  return ASN1_OK;
}

// Makes everything before touching the CRL: the entry first, then a list if there is none, then
// the append. A failure at any of these steps leaves the CRL's revoked slot as it was.
int AddX509CrlRevokedCertificate(X509Crl* crl, const uint8_t* serial, uint32_t serialLength, const LibraryTime* date,
                                 uint32_t* index) {
  if (serial == nullptr || serialLength == 0 || date == nullptr || index == nullptr) return ASN1_ERR_PARAM;
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  void** entry = new_entry(serial, serialLength, *date);
  if (entry == nullptr) return ASN1_ERR_NO_MEMORY;
  auto* list = static_cast<Asn1List*>(tbs[asn1::kCrlRevoked]);
  // Remembers who owns the list: one made here must be freed if the append fails, while one
  // already in the CRL must stay.
  const bool created = list == nullptr;
  if (created && (list = asn1::new_list()) == nullptr) {
    asn1::free_value(&asn1::kRevokedEntryDescriptor, entry);
    return ASN1_ERR_NO_MEMORY;
  }
  if (!asn1::list_append(list, entry)) {
    asn1::free_value(&asn1::kRevokedEntryDescriptor, entry);
    if (created) asn1::free_list_node(list);
    return ASN1_ERR_NO_MEMORY;
  }
  // Attached only after the append succeeded, so a failure never leaves a new empty list behind;
  // for an existing list this stores the same pointer. The index reported is that of the entry
  // just added: with 3 entries now in the list it is 2.
  tbs[asn1::kCrlRevoked] = list;
  *index = list->count - 1;
  return ASN1_OK;
}

// Frees the entries but keeps the list node, so the CRL still has a revoked list, now empty.
// RemoveX509CrlRevokedCertificates drops the list itself. Having no list to clear counts as
// success.
int ClearX509CrlRevokedCertificates(X509Crl* crl) {
  Asn1List* list = revoked_list(crl);
  if (list == nullptr) return signed_body_of(crl) == nullptr ? ASN1_ERR_ABSENT : ASN1_OK;
  for (uint32_t i = 0; i < list->count; ++i) asn1::free_value(&asn1::kRevokedEntryDescriptor, list->items[i]);
  // The items now point to freed entries; the zero count keeps them from being read or freed
  // again.
  list->count = 0;
  return ASN1_OK;
}

int RemoveX509CrlRevokedCertificates(X509Crl* crl) {
  void** tbs = signed_body_of(crl);
  if (tbs == nullptr) return ASN1_ERR_ABSENT;
  asn1::free_value(&asn1::kRevokedCertificatesDescriptor, tbs[asn1::kCrlRevoked]);
  // Without this the slot would keep a dangling pointer, and freeing the CRL would free the list a
  // second time.
  tbs[asn1::kCrlRevoked] = nullptr;
  return ASN1_OK;
}

}  // extern "C"
