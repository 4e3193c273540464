// What a descriptor says, read the same way by every walk of the engine.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

// Nesting of constructed elements the decoder follows, and of value trees
// the other walks follow, before it answers 302.
constexpr int kMaxNesting = 64;

// The library's own flag: a CHOICE alternative that matches its tag whether
// the element arrives primitive or constructed (an ANY kept whole).
constexpr uint8_t kFlagEitherForm = 0x04;

inline bool is_explicit(const Asn1TypeDescriptor* d) { return (d->flags & ASN1_FLAG_EXPLICIT) != 0; }
inline bool is_optional(const Asn1TypeDescriptor* d) { return (d->flags & ASN1_FLAG_OPTIONAL) != 0; }
inline bool takes_either_form(const Asn1TypeDescriptor* d) { return (d->flags & kFlagEitherForm) != 0; }

// The tag number of the descriptor's own identifier.
inline uint32_t own_tag(const Asn1TypeDescriptor* d) {
  return d->tag >= 0 ? static_cast<uint32_t>(d->tag) : d->kind & 0x7Fu;
}
// The tag number of the type's universal identifier (inside an EXPLICIT tag).
inline uint32_t universal_tag(const Asn1TypeDescriptor* d) { return d->kind & 0x7Fu; }

// Kinds whose contents are the value's bytes as they are.
inline bool is_primitive_kind(int kind) {
  return kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 10 || kind == 12 ||
         (kind >= 18 && kind <= 28) || kind == 30;
}
// Kinds held in an Asn1ScalarValue.
inline bool is_scalar_kind(int kind) { return is_primitive_kind(kind) || kind == ASN1_KIND_ANY; }
inline bool is_record_kind(int kind) { return kind == ASN1_KIND_SEQUENCE || kind == ASN1_KIND_SET; }
inline bool is_list_kind(int kind) { return kind == ASN1_KIND_SEQUENCE_OF || kind == ASN1_KIND_SET_OF; }

// 305 unless the list has exactly one element type.
int check_list_descriptor(const Asn1TypeDescriptor* d);
// 305 unless every member is there and the record has room for them.
int check_record_descriptor(const Asn1TypeDescriptor* d);

}  // namespace asn1
