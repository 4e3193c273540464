/*
 * Reads, builds and compares the elements of certificate and revocation sets, which are kept as
 * complete encodings and not as decoded records. A caller builds the bytes of an element from a
 * kind number, can ask whether the set already holds them, and then appends them; the append
 * itself does not look for duplicates. Reading goes the other way and works out the kind from the
 * element's identifier.
 */
#include "asn1/cms/cms_element_sets.h"

#include <cstring>

#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/values/list_slot.h"
#include "base/byte_writer.h"

namespace asn1 {

namespace {

// Identifier octets of certificate kinds 1 to 5.
constexpr uint8_t kCertificateIdentifiers[] = {0x30, 0xA0, 0xA1, 0xA2, 0xA3};
constexpr uint8_t kOtherRevocation = 0xA1;

// The reverse of kCertificateIdentifiers: 0x30 gives 1, and the context tags 0 to 3 give 2 to 5,
// so 0xA2 gives 4. Anything else, including every primitive element, gives 0.
uint8_t certificate_kind(const DerHeader& header) {
  if (header.constructed == 0) return 0;
  if (header.cls == ASN1_CLASS_UNIVERSAL && header.tag == ASN1_KIND_SEQUENCE) return 1;
  if (header.cls == ASN1_CLASS_CONTEXT && header.tag <= 3) return static_cast<uint8_t>(header.tag + 2);
  return 0;
}

uint8_t revocation_kind(const DerHeader& header) {
  if (header.constructed == 0) return 0;
  if (header.cls == ASN1_CLASS_UNIVERSAL && header.tag == ASN1_KIND_SEQUENCE) return 1;
  if (header.cls == ASN1_CLASS_CONTEXT && header.tag == 1) return 2;
  return 0;
}

}  // namespace

int get_set_element(Asn1List* const* slot, ElementSet set, uint32_t index, uint8_t* kind, uint8_t* out,
                    uint32_t* size) {
  if (kind == nullptr) return ASN1_ERR_PARAM;
  const Asn1List* list = slot == nullptr ? nullptr : *slot;
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  const auto* element = static_cast<const Asn1ScalarValue*>(list->items[index]);
  DerHeader header;
  ByteReader in(element->bytes, element->length);
  *kind = 0;
  // An unreadable header is no error: the kind stays 0 and the bytes are still handed out.
  if (read_header(in, &header) == ASN1_OK)
    *kind = set == ElementSet::kCertificates ? certificate_kind(header) : revocation_kind(header);
  // With both `out` and `size` null the call asks for the kind alone; a buffer without a size
  // gives 32.
  if (size == nullptr) return out == nullptr ? ASN1_OK : ASN1_ERR_PARAM;
  return size_query(element->bytes, element->length, out, size);
}

int certificate_element(int kind, const uint8_t* data, uint32_t length, int bad_kind, std::vector<uint8_t>* bytes) {
  // Only the low byte of `kind` counts, so 0x101 is taken as 1.
  const uint8_t number = static_cast<uint8_t>(kind);
  if (number < 1 || number > 5) return bad_kind;
  // The copy's first byte is replaced: there must be one.
  if (data == nullptr || length == 0) return ASN1_ERR_PARAM;
  // Only the identifier changes, as in implicit tagging: for kind 2, 30 0A and ten bytes become A0
  // 0A and the same ten.
  bytes->assign(data, data + length);
  (*bytes)[0] = kCertificateIdentifiers[number - 1];
  return ASN1_OK;
}

int revocation_element(int kind, const uint8_t* data, uint32_t length, int bad_kind, std::vector<uint8_t>* bytes) {
  const uint8_t number = static_cast<uint8_t>(kind);
  if (number != 1 && number != 5) return bad_kind;
  if (data == nullptr && length != 0) return ASN1_ERR_PARAM;
  if (number == 1) {
    if (length == 0) return ASN1_ERR_PARAM;
    bytes->assign(data, data + length);
    return ASN1_OK;
  }
  // Kind 5 puts a header in front of the data instead of replacing a byte: ten bytes become A1 0A
  // and the ten, 12 in all. Empty data is allowed here and gives A1 00.
  bytes->resize(header_size(1, length) + length);
  ByteWriter out(bytes->data(), bytes->size());
  write_header(out, kOtherRevocation & 0xE0, 1, length);
  out.put_bytes(data, length);
  return ASN1_OK;
}

bool set_holds(const Asn1List* list, const std::vector<uint8_t>& bytes) {
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < list->count; ++i) {
    const auto* element = static_cast<const Asn1ScalarValue*>(list->items[i]);
    // Elements are equal only byte for byte; the lengths are compared first so that memcmp stays
    // inside both buffers.
    if (element->length == bytes.size() && std::memcmp(element->bytes, bytes.data(), bytes.size()) == 0)
      return true;
  }
  return false;
}

int append_set_element(const Asn1TypeDescriptor* set, Asn1List** slot, const std::vector<uint8_t>& bytes) {
  // `bytes` must not be empty, since its first octet supplies the kind.
  Asn1ScalarValue* element = new_scalar(bytes[0] & 0x1F, bytes.data(), bytes.size());
  if (element == nullptr) return ASN1_ERR_NO_MEMORY;
  if (!slot_append(set, slot, element)) {
    free_scalar(element);
    return ASN1_ERR_NO_MEMORY;
  }
  return ASN1_OK;
}

}  // namespace asn1
