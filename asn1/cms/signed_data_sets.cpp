// Exports of a SignedData's certificates and revocation lists: sets of
// elements kept as their complete encodings, told apart by their first
// identifier octet.
#include <cstring>
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/cms/cms_fields.h"
#include "asn1/cms/cms_types.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/values/list_slot.h"
#include "base/byte_writer.h"

namespace {

using asn1::record_slots;

// Identifier octets of certificate kinds 1 to 5.
constexpr uint8_t kCertificateIdentifiers[] = {0x30, 0xA0, 0xA1, 0xA2, 0xA3};
constexpr uint8_t kOtherRevocation = 0xA1;

Asn1List** slot_of(const CmsSignedData* sd, asn1::SignedDataField field) {
  return reinterpret_cast<Asn1List**>(&record_slots(sd)[field]);
}

const Asn1TypeDescriptor* set_descriptor(asn1::SignedDataField field) {
  return asn1::kSignedDataDescriptor.members[field];
}

uint8_t certificate_kind(const asn1::DerHeader& header) {
  if (header.constructed == 0) return 0;
  if (header.cls == ASN1_CLASS_UNIVERSAL && header.tag == ASN1_KIND_SEQUENCE) return 1;
  if (header.cls == ASN1_CLASS_CONTEXT && header.tag <= 3) return static_cast<uint8_t>(header.tag + 2);
  return 0;
}

uint8_t revocation_kind(const asn1::DerHeader& header) {
  if (header.constructed == 0) return 0;
  if (header.cls == ASN1_CLASS_UNIVERSAL && header.tag == ASN1_KIND_SEQUENCE) return 1;
  if (header.cls == ASN1_CLASS_CONTEXT && header.tag == 1) return 2;
  return 0;
}

int encoded_element(const CmsSignedData* sd, asn1::SignedDataField field, uint32_t index, uint8_t* kind,
                    uint8_t* out, uint32_t* size) {
  if (sd == nullptr || kind == nullptr) return ASN1_ERR_PARAM;
  const Asn1List* list = *slot_of(sd, field);
  if (list == nullptr) return ASN1_ERR_ABSENT;
  if (index >= list->count) return ASN1_ERR_PARAM;
  const auto* element = static_cast<const Asn1ScalarValue*>(list->items[index]);
  asn1::DerHeader header;
  ByteReader in(element->bytes, element->length);
  *kind = 0;
  if (asn1::read_header(in, &header) == ASN1_OK)
    *kind = field == asn1::kCertificates ? certificate_kind(header) : revocation_kind(header);
  if (size == nullptr) return out == nullptr ? ASN1_OK : ASN1_ERR_PARAM;
  return asn1::size_query(element->bytes, element->length, out, size);
}

// Appends the bytes as a new element; the set is made when absent.
int append_element(CmsSignedData* sd, asn1::SignedDataField field, const std::vector<uint8_t>& bytes) {
  Asn1ScalarValue* element = asn1::new_scalar(bytes[0] & 0x1F, bytes.data(), bytes.size());
  if (element == nullptr) return ASN1_ERR_NO_MEMORY;
  Asn1List* list = asn1::slot_list(slot_of(sd, field));
  if (list == nullptr || !asn1::list_append(list, element)) {
    asn1::free_scalar(element);
    return ASN1_ERR_NO_MEMORY;
  }
  return ASN1_OK;
}

bool holds(const Asn1List* list, const std::vector<uint8_t>& bytes) {
  if (list == nullptr) return false;
  for (uint32_t i = 0; i < list->count; ++i) {
    const auto* element = static_cast<const Asn1ScalarValue*>(list->items[i]);
    if (element->length == bytes.size() && std::memcmp(element->bytes, bytes.data(), bytes.size()) == 0)
      return true;
  }
  return false;
}

int count_of(const CmsSignedData* sd, asn1::SignedDataField field, uint32_t* count) {
  if (sd == nullptr || count == nullptr) return ASN1_ERR_PARAM;
  *count = asn1::slot_count(slot_of(sd, field));
  return ASN1_OK;
}

int remove_set(CmsSignedData* sd, asn1::SignedDataField field) {
  if (sd == nullptr) return ASN1_ERR_PARAM;
  asn1::empty_list_slot(set_descriptor(field), slot_of(sd, field));
  return ASN1_OK;
}

}  // namespace

extern "C" {

int GetCmsSignedDataCertificatesCount(const CmsSignedData* sd, uint32_t* count) {
  return count_of(sd, asn1::kCertificates, count);
}

int GetCmsSignedDataEncodedCertificate(const CmsSignedData* sd, uint32_t index, uint8_t* kind, uint8_t* out,
                                       uint32_t* size) {
  return encoded_element(sd, asn1::kCertificates, index, kind, out, size);
}

int AddCmsSignedDataEncodedCertificate(CmsSignedData* sd, int kind, const uint8_t* data, uint32_t length) {
  const uint8_t number = static_cast<uint8_t>(kind);
  // The copy's first byte is replaced: there must be one.
  if (sd == nullptr || number < 1 || number > 5 || data == nullptr || length == 0) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> bytes(data, data + length);
    bytes[0] = kCertificateIdentifiers[number - 1];
    if (holds(*slot_of(sd, asn1::kCertificates), bytes)) return ASN1_OK;
    return append_element(sd, asn1::kCertificates, bytes);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int RemoveCmsSignedDataCertificates(CmsSignedData* sd) { return remove_set(sd, asn1::kCertificates); }

int GetCmsSignedDataCrlsCount(const CmsSignedData* sd, uint32_t* count) { return count_of(sd, asn1::kCrls, count); }

int GetCmsSignedDataEncodedCrl(const CmsSignedData* sd, uint32_t index, uint8_t* kind, uint8_t* out,
                               uint32_t* size) {
  return encoded_element(sd, asn1::kCrls, index, kind, out, size);
}

int AddCmsSignedDataEncodedCrl(CmsSignedData* sd, int kind, const uint8_t* data, uint32_t length) {
  const uint8_t number = static_cast<uint8_t>(kind);
  if (sd == nullptr || (data == nullptr && length != 0)) return ASN1_ERR_PARAM;
  try {
    std::vector<uint8_t> bytes;
    if (number == 1) {
      if (length == 0) return ASN1_ERR_PARAM;
      bytes.assign(data, data + length);
    } else if (number == 5) {
      bytes.resize(asn1::header_size(1, length) + length);
      ByteWriter out(bytes.data(), bytes.size());
      asn1::write_header(out, kOtherRevocation & 0xE0, 1, length);
      out.put_bytes(data, length);
    } else {
      return ASN1_ERR_PARAM;
    }
    return append_element(sd, asn1::kCrls, bytes);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int RemoveCmsSignedDataCrls(CmsSignedData* sd) { return remove_set(sd, asn1::kCrls); }

}  // extern "C"
