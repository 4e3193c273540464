// Exports of GeneralNames: the list, its alternatives as their kept bytes,
// and the first directory name as a name of its own.
#include <new>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/names/name_types.h"
#include "asn1/oid/oid_value.h"

namespace {

using asn1::kGeneralNameDescriptor;
using asn1::kGeneralNamesDescriptor;

// Kept as a complete element: the [0], [3] and [5] elements with their own
// tag, the Name inside directoryName's [4].
bool is_kept_whole(uint32_t alternative) {
  return alternative == asn1::kOtherName || alternative == asn1::kX400Address ||
         alternative == asn1::kDirectoryName || alternative == asn1::kEdiPartyName;
}

// A caller's complete encoding must be exactly one element with the
// identifier its alternative is read back by, or the list would encode to
// bytes that do not decode as it.
bool is_element_of(uint32_t alternative, const uint8_t* data, uint32_t length) {
  ByteReader in(data, length);
  asn1::DerHeader header;
  ByteReader contents;
  // The header must carry a definite length and nothing may follow the element: 30 00 passes for a
  // directory name, 30 00 00 does not, since one byte stays unread.
  if (asn1::read_element(in, &header, &contents) != ASN1_OK || header.indefinite || !in.empty()) return false;
  if (alternative == asn1::kDirectoryName)
    return header.cls == ASN1_CLASS_UNIVERSAL && header.constructed != 0 && header.tag == ASN1_KIND_SEQUENCE;
  // Both forms pass, 83 as well as A3, in step with the either-form flag on this alternative's
  // descriptor.
  if (alternative == asn1::kX400Address) return header.cls == ASN1_CLASS_CONTEXT && header.tag == alternative;
  return header.cls == ASN1_CLASS_CONTEXT && header.constructed != 0 && header.tag == alternative;
}

// Builds the scalar that the alternative's descriptor expects. The default branch reads data[0],
// so those four alternatives must have passed is_element_of first, which guarantees at least one
// byte.
Asn1ScalarValue* new_alternative_value(uint32_t alternative, const uint8_t* data, uint32_t length) {
  switch (alternative) {
    case asn1::kRfc822Name:
    case asn1::kDnsName:
    case asn1::kUniformResourceIdentifier:
      return asn1::new_scalar(ASN1_KIND_IA5_STRING, data, length);
    case asn1::kIpAddress:
      return asn1::new_scalar(ASN1_KIND_OCTET_STRING, data, length);
    case asn1::kRegisteredId:
      // The identifier arrives in the prefixed form that carries its own length, the same form
      // GetX509GeneralName gives back.
      return asn1::new_oid_value(data);
    default:
      // The scalar's kind is the low five bits of the identifier byte: 30 gives 16, A0 gives 0, A5
      // gives 5. The bytes themselves are passed on with their header.
      return asn1::new_scalar(data[0] & 0x1F, data, length);
  }
}

}  // namespace

extern "C" {

int CreateX509GeneralNames(Asn1List** out) {
  if (out == nullptr) return ASN1_ERR_PARAM;
  return asn1::create_value(&kGeneralNamesDescriptor, reinterpret_cast<void**>(out), true);
}

int FreeX509GeneralNames(Asn1List* list) {
  asn1::free_value(&kGeneralNamesDescriptor, list);
  return ASN1_OK;
}

int DecodeX509GeneralNames(const uint8_t* data, uint32_t length, Asn1List** out) {
  if (data == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  uint32_t consumed;
  try {
    return asn1::decode_value(data, length, &kGeneralNamesDescriptor, reinterpret_cast<void**>(out), &consumed);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int EncodeX509GeneralNames(const Asn1List* list, uint8_t* out, uint32_t* size) {
  try {
    return asn1::encode_size_query(list, &kGeneralNamesDescriptor, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// The alternative is stored before the contents are queried, so the caller has it even when the
// size query then reports an error. Size is required; for the alternatives kept whole, the bytes
// include their element header.
int GetX509GeneralName(const Asn1List* list, uint32_t index, int* alternative, uint8_t* out, uint32_t* size) {
  if (list == nullptr || alternative == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // A list without an item array is reported as absent, whatever the index; only a list with one
  // can have an index out of range.
  if (list->items == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  const auto* name = static_cast<const Asn1ChoiceValue*>(list->items[index]);
  if (name == nullptr || name->value == nullptr) return ASN1_ERR_ABSENT;
  if (name->index > asn1::kRegisteredId) return ASN1_ERR_CHOICE;
  *alternative = static_cast<int>(name->index);
  const auto* value = static_cast<const Asn1ScalarValue*>(name->value);
  // An identifier goes out in prefixed form, the one AddX509GeneralName takes, and not as the bare
  // contents.
  if (name->index == asn1::kRegisteredId) return asn1::oid_value_to_prefixed(value, out, size);
  return asn1::size_query(value->bytes, value->length, out, size);
}

int AddX509GeneralName(Asn1List* list, int alternative, const uint8_t* data, uint32_t length) {
  if (list == nullptr || data == nullptr) return ASN1_ERR_PARAM;
  if (alternative < 0 || alternative > static_cast<int>(asn1::kRegisteredId)) return ASN1_ERR_CHOICE;
  const auto index = static_cast<uint32_t>(alternative);
  // Checked before anything is allocated, so a refused encoding leaves the list untouched and
  // needs no clean-up.
  if (is_kept_whole(index) && !is_element_of(index, data, length)) return ASN1_ERR_PARAM;
  auto* name = static_cast<Asn1ChoiceValue*>(asn1::allocate_node(sizeof(Asn1ChoiceValue)));
  if (name == nullptr) return ASN1_ERR_NO_MEMORY;
  name->index = index;
  name->value = new_alternative_value(index, data, length);
  // The list takes over the node only when the append succeeds. Until then it belongs to this
  // function, and freeing it by the GeneralName descriptor releases the value along with it, which
  // is why the index is set first.
  if (name->value == nullptr || !asn1::list_append(list, name)) {
    asn1::free_value(&kGeneralNameDescriptor, name);
    return ASN1_ERR_NO_MEMORY;
  }
  return ASN1_OK;
}

// Returns the first directory name that decodes as an RDNSequence, as a tree the caller frees with
// FreeX509Name. Entries of other kinds, empty ones and ones that fail to decode are passed over;
// out is written only on success.
int GetX509NameFromGeneralNames(const Asn1List* list, Asn1List** out) {
  if (list == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  if (list->items == nullptr) return ASN1_ERR_NOT_FOUND;
  for (uint32_t i = 0; i < list->count; ++i) {
    const auto* name = static_cast<const Asn1ChoiceValue*>(list->items[i]);
    if (name == nullptr || name->index != asn1::kDirectoryName || name->value == nullptr) continue;
    const auto* kept = static_cast<const Asn1ScalarValue*>(name->value);
    if (kept->length == 0) continue;
    void* decoded = nullptr;
    uint32_t consumed;
    try {
      // The kept bytes start at the Name itself, inside the [4] wrapper, so the RDNSequence
      // descriptor fits them directly.
      const int result = asn1::decode_value(kept->bytes, kept->length, &asn1::kRdnSequenceDescriptor, &decoded,
                                            &consumed);
      // Running out of memory says nothing about the entry, so it ends the search; skipping on
      // could return a later name as if it were the first.
      if (result == ASN1_ERR_NO_MEMORY) return result;
      if (result != ASN1_OK || decoded == nullptr) continue;
    } catch (const std::bad_alloc&) {
      return ASN1_ERR_NO_MEMORY;
    }
    *out = static_cast<Asn1List*>(decoded);
    return ASN1_OK;
  }
  return ASN1_ERR_NOT_FOUND;
}

}  // extern "C"
