// X.509 extensions: the Extension record, the Extensions list, and what a
// certificate, a CRL or a request does with the list in its slot.
//
// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN
// DEFAULT FALSE, extnValue OCTET STRING }: a record of three pointers; the
// critical flag is there after decoding or adding (FALSE by its default) and
// is left out of the DER when FALSE.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kExtensionDescriptor;
extern const Asn1TypeDescriptor kExtensionsDescriptor;  // SEQUENCE OF Extension
// The one element type of the list, for structures that hold it under a tag.
extern const Asn1TypeDescriptor* const kExtensionsElement[1];

// Extensions under an EXPLICIT context tag, OPTIONAL: a certificate's [3], a
// CRL's [0].
constexpr Asn1TypeDescriptor explicit_extensions(int32_t tag) {
  return {ASN1_CLASS_CONTEXT,   ASN1_CONSTRUCTED, ASN1_FLAG_EXPLICIT | ASN1_FLAG_OPTIONAL, ASN1_KIND_SEQUENCE_OF, tag,
          sizeof(Asn1List), kExtensionsElement, 1, nullptr};
}
// Untagged and OPTIONAL: a CRL entry's extensions.
extern const Asn1TypeDescriptor kOptionalExtensionsDescriptor;

enum ExtensionMember : uint32_t { kExtensionId = 0, kExtensionCritical = 1, kExtensionValue = 2 };

// The record's members; null when absent.
const Asn1ScalarValue* extension_member(const void* extension, ExtensionMember member);

// The extnValue of the first extension of that type (a LengthPrefixedOid);
// null when the slot holds none.
const Asn1ScalarValue* find_extension_value(Asn1List* const* slot, const uint8_t* type);
// The index of the first extension of that type: 322 when there is none.
int find_extension(Asn1List* const* slot, const uint8_t* type, uint32_t* index);
// Appends an extension (the value bytes are copied); no extension of the
// same type is looked for. The list is made in an empty slot.
int add_extension(Asn1List** slot, const uint8_t* type, bool critical, const uint8_t* value, uint32_t length);
// Releases every extension of that type, wherever it stands.
void remove_extensions_of_type(Asn1List** slot, const uint8_t* type);

}  // namespace asn1
