// The certificate and revocation sets that SignedData and an EnvelopedData's
// originatorInfo carry: elements kept as their complete encodings, told
// apart by their first identifier octet.
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"

namespace asn1 {

enum class ElementSet { kCertificates, kRevocations };

// The element's kind and, by the size query, its encoding: 311 without a
// list, 32 for an index past it or no kind pointer. Without size only the
// kind (out must then be null).
int get_set_element(Asn1List* const* slot, ElementSet set, uint32_t index, uint8_t* kind, uint8_t* out,
                    uint32_t* size);

// The bytes an adder stores for the kind: a certificate's copy with its
// first byte set to the kind's identifier (kinds 1 to 5; there must be a
// byte to set), a CRL as it is (1) or other revocation data under a [1]
// header (5). `bad_kind` is the answer for another kind, 32 for missing
// bytes.
int certificate_element(int kind, const uint8_t* data, uint32_t length, int bad_kind, std::vector<uint8_t>* bytes);
int revocation_element(int kind, const uint8_t* data, uint32_t length, int bad_kind, std::vector<uint8_t>* bytes);

// Whether an element of the list has exactly these bytes.
bool set_holds(const Asn1List* list, const std::vector<uint8_t>& bytes);
// Appends the bytes as a new element; the list is made when the slot has
// none. On failure (1) the slot is as it was.
int append_set_element(const Asn1TypeDescriptor* set, Asn1List** slot, const std::vector<uint8_t>& bytes);

}  // namespace asn1
