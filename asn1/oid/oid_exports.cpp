// Exports of object identifiers: comparison, dotted text, DER element.
#include <cstring>
#include <new>
#include <string>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/size_query.h"
#include "asn1/oid/oid_text.h"
#include "asn1/oid/oid_value.h"

extern "C" {

int IsOidEquals(const uint8_t* a, const uint8_t* b) {
  // Null equals nothing, not even another null.
  if (a == nullptr || b == nullptr) return 0;
  return asn1::prefixed_oid_equals(a, b) ? 1 : 0;
}

int IsOidAndAsn1ObjectIdentifierEquals(const uint8_t* oid, const Asn1ScalarValue* value) {
  if (oid == nullptr || value == nullptr) return 0;
  return asn1::oid_value_equals(oid, value) ? 1 : 0;
}

int ConvertStringToOid(const char* text, uint8_t* out, uint32_t* size) {
  if (text == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // One byte more than the longest contents, so the length byte can be put in front once the
  // length is known.
  uint8_t oid[1 + asn1::kMaxOidContents];
  std::size_t length;
  const int result = asn1::oid_from_text(text, oid + 1, &length);
  if (result != ASN1_OK) return result;
  // At most 125, so it fits the byte. The text "1.2.643" gives 03 2A 85 03, a size of 4.
  oid[0] = static_cast<uint8_t>(length);
  return asn1::size_query(oid, length + 1, out, size);
}

int ConvertOidToString(const uint8_t* oid, char* out, uint32_t* size) {
  if (oid == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  try {
    std::string text;
    const int result = asn1::oid_to_text(oid + 1, oid[0], &text);
    if (result != ASN1_OK) return result;
    // The size counts the terminating zero: "1.2.643" needs 8.
    return asn1::size_query(text.c_str(), text.size() + 1, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int DecodeAsn1Oid(const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size) {
  if (data == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  ByteReader in(data, length);
  asn1::DerHeader header;
  ByteReader contents;
  int result = asn1::read_header(in, &header);
  if (result != ASN1_OK) return result;
  // The length must be known up front, so an indefinite one is refused before the contents are
  // read.
  if (header.indefinite) return ASN1_ERR_END_OF_CONTENTS;
  // An implicitly tagged identifier keeps whatever tag its context gave it.
  if (header.cls == ASN1_CLASS_UNIVERSAL && header.tag != ASN1_KIND_OBJECT_IDENTIFIER) return ASN1_ERR_DECODE;
  result = asn1::read_element(in, &header, &contents);
  if (result != ASN1_OK) return result;
  // The result has a single length byte, which cannot count further than 255.
  if (contents.remaining() > 255) return ASN1_ERR_PARAM;
  bool write;
  result = asn1::size_query_check(contents.remaining() + 1, out, size, &write);
  if (write) {
    // The output may overlap the input, hence memmove; the length byte goes in last so that it
    // cannot overwrite contents not yet moved.
    std::memmove(out + 1, contents.data(), contents.remaining());
    out[0] = static_cast<uint8_t>(contents.remaining());
  }
  return result;
}

int EncodeAsn1Oid(const uint8_t* oid, uint8_t* out, uint32_t* size) {
  if (oid == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  // The header's size depends on the contents length: 03 2A 85 03 becomes 06 03 2A 85 03, 5 bytes,
  // while contents of 128 bytes or more need a longer length field.
  const uint32_t needed = asn1::header_size(ASN1_KIND_OBJECT_IDENTIFIER, oid[0]) + oid[0];
  bool write;
  const int result = asn1::size_query_check(needed, out, size, &write);
  if (write) {
    ByteWriter writer(out, needed);
    asn1::write_header(writer, ASN1_CLASS_UNIVERSAL, ASN1_KIND_OBJECT_IDENTIFIER, oid[0]);
    writer.put_bytes(oid + 1, oid[0]);
  }
  return result;
}

}  // extern "C"
