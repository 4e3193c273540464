// Attribute lists in their slots: Attribute records { attrType, attrValues
// SET OF ANY }, appended, found, copied and removed. The slot of a
// SignerInfo, request, EnvelopedData or a standalone one: the list is the
// same whatever tag the slot's field carries.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// Appends an attribute of the type without a value set; *index its
// position. The list is made in an empty slot.
int add_attribute(Asn1List** slot, const uint8_t* type, uint32_t* index);
// Appends a copy of the value's complete encoding to the attribute's value
// set (made when absent).
int add_attribute_value(void* attribute, const uint8_t* value, uint32_t length);
// The first attribute of the type: 322 when none.
int find_attribute(Asn1List* const* slot, const uint8_t* type, uint32_t* index);
// Appends deep copies of every attribute of the source (null: none).
int append_attributes(Asn1List** destination, Asn1List* const* source);

}  // namespace asn1
