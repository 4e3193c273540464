/*
 * Checks a descriptor's shape before the decoder follows its member pointers or carves a record of
 * its size.
 */
#include "asn1/engine/descriptor_rules.h"

#include "asn1/asn1_result.h"

namespace asn1 {

int check_list_descriptor(const Asn1TypeDescriptor* d) {
  if (d->memberCount != 1 || d->members == nullptr || d->members[0] == nullptr) return ASN1_ERR_DESCRIPTOR;
  return ASN1_OK;
}

int check_record_descriptor(const Asn1TypeDescriptor* d) {
  // The sign is tested first, since a negative size cast to 64 bits would pass as a huge one.
  if (d->recordSize < 0 || static_cast<uint64_t>(d->recordSize) < uint64_t{d->memberCount} * sizeof(void*))
    return ASN1_ERR_DESCRIPTOR;
  if (d->memberCount != 0 && d->members == nullptr) return ASN1_ERR_DESCRIPTOR;
  for (uint32_t i = 0; i < d->memberCount; ++i)
    if (d->members[i] == nullptr) return ASN1_ERR_DESCRIPTOR;
  return ASN1_OK;
}

}  // namespace asn1
