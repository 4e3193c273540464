// The extension value codecs' common steps: one value decoded from the
// extnValue bytes into a tree that frees itself, and a tree written by the
// size query.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

class OwnedValue {
 public:
  explicit OwnedValue(const Asn1TypeDescriptor* d) : d_(d) {}
  ~OwnedValue();
  OwnedValue(const OwnedValue&) = delete;
  OwnedValue& operator=(const OwnedValue&) = delete;

  // 32 for null data; what follows the value is not looked at.
  int decode(const uint8_t* data, uint32_t length);
  int encode(uint8_t* out, uint32_t* size) const;

  void* get() const { return value_; }
  void** slot() { return &value_; }
  // The record's member (SEQUENCE values).
  template <typename T>
  T* member(uint32_t index) const {
    return static_cast<T*>(static_cast<void* const*>(value_)[index]);
  }
  void*& member_slot(uint32_t index) { return static_cast<void**>(value_)[index]; }
  // Hands the tree over to the caller.
  void* release() {
    void* value = value_;
    value_ = nullptr;
    return value;
  }

 private:
  const Asn1TypeDescriptor* d_;
  void* value_ = nullptr;
};

// The universal primitive type's descriptor (scalars only).
constexpr Asn1TypeDescriptor universal_scalar(uint8_t kind, uint8_t flags = 0) {
  return {ASN1_CLASS_UNIVERSAL, 0, flags, kind, -1, sizeof(Asn1ScalarValue), nullptr, 0, nullptr};
}

// One element of a universal primitive type: its contents by the size query.
int decode_scalar_contents(const uint8_t* data, uint32_t length, const Asn1TypeDescriptor* d, uint8_t* out,
                           uint32_t* size);
// One element of the type holding the bytes as its contents.
int encode_scalar_contents(const uint8_t* bytes, uint32_t length, const Asn1TypeDescriptor* d, uint8_t* out,
                           uint32_t* size);
// A scalar's contents by the size query; size 0 for an absent one.
int optional_contents(const Asn1ScalarValue* value, uint8_t* out, uint32_t* size);

}  // namespace asn1
