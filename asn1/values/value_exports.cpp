// Exports of the generic values: scalars, BOOLEAN, INTEGER, ANY, lists and
// CHOICE.
#include <new>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/engine/der_header.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"
#include "asn1/values/integer_value.h"

namespace {

bool holds_bytes(const Asn1ScalarValue* value) { return value->length != 0 && value->bytes != nullptr; }

// Only the two DER encodings count, so a byte such as 0x01 is refused rather than read as true.
bool is_boolean_byte(const Asn1ScalarValue* value) {
  return value->length == 1 && value->bytes != nullptr && (value->bytes[0] == 0x00 || value->bytes[0] == 0xFF);
}

// The kind changes only after the bytes are stored, so running out of memory does not relabel the
// value as an INTEGER.
int set_integer(Asn1ScalarValue* value, const std::vector<uint8_t>& contents) {
  if (!asn1::set_scalar_bytes(value, contents.data(), contents.size())) return ASN1_ERR_NO_MEMORY;
  value->kind = ASN1_KIND_INTEGER;
  return ASN1_OK;
}

}  // namespace

extern "C" {

// 0 stands for a null value as well as for an empty one.
uint32_t GetAsn1ValueLength(const Asn1ScalarValue* value) { return value == nullptr ? 0 : value->length; }

// Gives the bytes in stored order, so an INTEGER comes out big-endian here and little-endian from
// GetAsn1Integer.
int GetAsn1Value(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size) {
  if (value == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  if (!holds_bytes(value)) return ASN1_ERR_ABSENT;
  return asn1::size_query(value->bytes, value->length, out, size);
}

// The bytes of an ANY include its own tag and length: GetAsn1AnyInfo parses the header from the
// start of the same bytes.
int GetAsn1AnyValue(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size) {
  return GetAsn1Value(value, out, size);
}

int GetAsn1ValueAndType(const Asn1ScalarValue* value, int* kind, uint8_t* out, uint32_t* size) {
  if (kind == nullptr) return ASN1_ERR_PARAM;
  const int result = GetAsn1Value(value, out, size);
  // A call with a null out only asks for the size and leaves *kind untouched, so the kind has to
  // be taken from the call that fetches the bytes.
  if (result == ASN1_OK && out != nullptr) *kind = value->kind;
  return result;
}

// Looks at the single byte and not at the kind; CheckAsn1Boolean tests both.
int GetAsn1Boolean(const Asn1ScalarValue* value, int* out) {
  if (value == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  if (!is_boolean_byte(value)) return ASN1_ERR_VALUE;
  *out = value->bytes[0] == 0xFF ? 1 : 0;
  return ASN1_OK;
}

int SetAsn1Boolean(Asn1ScalarValue* value, int flag) {
  if (value == nullptr) return ASN1_ERR_PARAM;
  // Exactly 1 is stored as true; other numbers, such as 2 or -1, are stored as false.
  const uint8_t byte = flag == 1 ? 0xFF : 0x00;
  if (!asn1::set_scalar_bytes(value, &byte, 1)) return ASN1_ERR_NO_MEMORY;
  value->kind = ASN1_KIND_BOOLEAN;
  return ASN1_OK;
}

int CheckAsn1Boolean(const Asn1ScalarValue* value) {
  if (value == nullptr) return ASN1_ERR_PARAM;
  return value->kind == ASN1_KIND_BOOLEAN && is_boolean_byte(value) ? ASN1_OK : ASN1_ERR_VALUE;
}

int GetAsn1Int32(const Asn1ScalarValue* value, int* out) {
  if (value == nullptr || out == nullptr) return ASN1_ERR_PARAM;
  if (!holds_bytes(value)) return ASN1_ERR_ABSENT;
  // The limit is on stored bytes: 2147483648 needs the five bytes 00 80 00 00 00 and is refused.
  if (value->length > 4) return ASN1_ERR_BUFFER;
  // Sign-extended from the most significant byte.
  uint32_t number = (value->bytes[0] & 0x80) != 0 ? 0xFFFFFFFFu : 0;
  // The start value supplies the missing high bytes: FE alone shifts into 0xFFFFFFFE, which is -2,
  // while 00 80 gives 128.
  for (uint32_t i = 0; i < value->length; ++i) number = (number << 8) | value->bytes[i];
  *out = static_cast<int>(number);
  return ASN1_OK;
}

int GetAsn1Integer(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size) {
  if (value == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  if (!holds_bytes(value)) return ASN1_ERR_ABSENT;
  bool write;
  // Success alone does not mean that bytes are to be copied; write says so, and the loop depends
  // on it.
  const int result = asn1::size_query_check(value->length, out, size, &write);
  // out must not be the value's own buffer, because reversing in place would read bytes already
  // overwritten.
  if (write)
    for (uint32_t i = 0; i < value->length; ++i) out[i] = value->bytes[value->length - 1 - i];
  return result;
}

// The shortest form is stored: 128 becomes 00 80, where the zero keeps it positive, and -1 becomes
// FF.
int SetAsn1Int32(Asn1ScalarValue* value, int number) {
  if (value == nullptr) return ASN1_ERR_PARAM;
  try {
    return set_integer(value, asn1::integer_contents_from_int32(number));
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// The top bit of the last byte is the sign. A single 80 is stored as -128, so 128 has to be passed
// as 80 00; surplus sign bytes go, and 01 00 00 is stored as 01.
int SetAsn1Integer(Asn1ScalarValue* value, const uint8_t* littleEndian, uint32_t length) {
  if (value == nullptr || littleEndian == nullptr || length == 0) return ASN1_ERR_PARAM;
  try {
    return set_integer(value, asn1::integer_contents_from_le(littleEndian, length));
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

// Takes the bytes as INTEGER contents in stored, big-endian order, without reversing or shortening
// them as SetAsn1Integer does. A redundant leading byte therefore remains and CheckAsn1Integer
// reports it.
Asn1ScalarValue* AllocAsn1Integer_s(const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return nullptr;
  return asn1::new_scalar(ASN1_KIND_INTEGER, bytes, length);
}

// Null means that memory ran out, either for the contents built here or for the new scalar.
Asn1ScalarValue* AllocAsn1Integer(int number) {
  try {
    const std::vector<uint8_t> contents = asn1::integer_contents_from_int32(number);
    return asn1::new_scalar(ASN1_KIND_INTEGER, contents.data(), contents.size());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Demands the kind as well as the shortest form: 00 80 passes, but 00 7F fails because its zero
// adds nothing.
int CheckAsn1Integer(const Asn1ScalarValue* value) {
  if (value == nullptr) return ASN1_ERR_PARAM;
  return value->kind == ASN1_KIND_INTEGER && holds_bytes(value) &&
                 asn1::integer_contents_valid(value->bytes, value->length)
             ? ASN1_OK
             : ASN1_ERR_VALUE;
}

int GetAsn1AnyInfo(const Asn1ScalarValue* value, uint8_t* cls, uint8_t* constructed, uint32_t* tag,
                   uint32_t* contentLength, uint32_t* headerLength) {
  if (value == nullptr || cls == nullptr || constructed == nullptr || tag == nullptr || contentLength == nullptr ||
      headerLength == nullptr)
    return ASN1_ERR_PARAM;
  // Parsed into a local first, so the five outputs are written together or not at all.
  asn1::DerHeader header;
  const int result = asn1::read_header(ByteReader(value->bytes, value->length), &header);
  if (result != ASN1_OK) return result;
  *cls = header.cls;
  *constructed = header.constructed;
  *tag = header.tag;
  // An indefinite element was stored up to its end-of-contents octets.
  *contentLength = header.content_length;
  *headerLength = header.header_length;
  return ASN1_OK;
}

uint32_t GetAsn1ListLength(const Asn1List* list) { return list == nullptr ? 0 : list->count; }

// The item handed out is the list's own element, not a copy, so it must not be used after the list
// releases it.
int GetAsn1ListItem(const Asn1List* list, int index, void** item) {
  if (list == nullptr || item == nullptr || index < 0 || static_cast<uint32_t>(index) >= list->count)
    return ASN1_ERR_PARAM;
  *item = list->items[index];
  return ASN1_OK;
}

// Both parameters are read and then replaced: the choice and its descriptor go in, the chosen
// value and its descriptor come out. When that is again a CHOICE, another call with the same
// variables goes one level deeper.
int GetAsn1ChoiceUnderlyingType(void** value, const Asn1TypeDescriptor** type) {
  if (value == nullptr || type == nullptr || *value == nullptr || *type == nullptr) return ASN1_ERR_PARAM;
  // The descriptor is the only evidence of what *value points to, so its kind is tested before the
  // cast.
  if ((*type)->kind != ASN1_KIND_CHOICE) return ASN1_ERR_KIND;
  const auto* choice = static_cast<const Asn1ChoiceValue*>(*value);
  // Tested before either output changes, so on an error the caller still holds the original pair.
  if (choice->index >= (*type)->memberCount || (*type)->members == nullptr) return ASN1_ERR_CHOICE;
  *value = choice->value;
  *type = (*type)->members[choice->index];
  return ASN1_OK;
}

}  // extern "C"
