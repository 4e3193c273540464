/*
 * Runs the extension value codecs through a value tree held by an OwnedValue, whose destructor
 * releases it on each return path. Decoding fills the tree from bytes and then reports the
 * scalar's contents through the size query; encoding works the other way, putting a new scalar in
 * the slot and writing the tree out. The descriptor given to the constructor is used for decoding,
 * encoding and freeing alike, so it must describe whatever is put in the slot.
 */
#include "asn1/extensions/value_codec.h"

#include <new>

#include "asn1/asn1_result.h"
#include "asn1/engine/engine.h"
#include "asn1/engine/size_query.h"
#include "asn1/engine/value_nodes.h"

namespace asn1 {

OwnedValue::~OwnedValue() { free_value(d_, value_); }

int OwnedValue::decode(const uint8_t* data, uint32_t length) {
  if (data == nullptr) return ASN1_ERR_PARAM;
  free_value(d_, value_);
  // Cleared before decoding, because an early return or a bad_alloc would otherwise leave the
  // destructor a pointer that is already freed.
  value_ = nullptr;
  uint32_t consumed;
  try {
    const int result = decode_value(data, length, d_, &value_, &consumed);
    // Success without a tree counts as a decoding error, which lets callers dereference get()
    // after ASN1_OK.
    if (result == ASN1_OK && value_ == nullptr) return ASN1_ERR_DECODE;
    return result;
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int OwnedValue::encode(uint8_t* out, uint32_t* size) const {
  if (size == nullptr) return ASN1_ERR_PARAM;
  try {
    return encode_size_query(value_, d_, out, size);
  } catch (const std::bad_alloc&) {
    return ASN1_ERR_NO_MEMORY;
  }
}

int decode_scalar_contents(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* d, uint8_t* out,
                           uint32_t* size) {
  if (size == nullptr) return ASN1_ERR_PARAM;
  OwnedValue value(d);
  const int result = value.decode(data, length);
  if (result != ASN1_OK) return result;
  // The cast holds only for descriptors whose value is an Asn1ScalarValue, not for lists, records
  // or choices.
  const auto* scalar = static_cast<const Asn1ScalarValue*>(value.get());
  return size_query(scalar->bytes, scalar->length, out, size);
}

int encode_scalar_contents(const uint8_t* bytes, uint32_t length, const Asn1TypeDescriptor* d, uint8_t* out,
                           uint32_t* size) {
  if (bytes == nullptr && length != 0) return ASN1_ERR_PARAM;
  OwnedValue value(d);
  *value.slot() = new_scalar(d->kind, bytes, length);
  if (value.get() == nullptr) return ASN1_ERR_NO_MEMORY;
  return value.encode(out, size);
}

int optional_contents(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size) {
  if (value == nullptr) return size_query(nullptr, 0, out, size);
  return size_query(value->bytes, value->length, out, size);
}

}  // namespace asn1
