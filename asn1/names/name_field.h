// The Name field of a structure (a certificate's issuer and subject, a
// CRL's issuer): the Name CHOICE value in the structure's slot.
#pragma once

#include "asn1/asn1_api.h"

namespace asn1 {

// The field's RDNSequence list, created empty when the field holds none; it
// stays the structure's.
int name_field(void** slot, Asn1List** out);

// The field becomes a deep copy of the name.
int set_name_field(void** slot, const Asn1List* name);

}  // namespace asn1
