// Small helpers of the ASN.1 library's tests: hex in and out, and a value
// tree that frees itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "base/hex.h"

namespace asn1_test {

// "30 0A 06 ..." (spaces allowed) to bytes.
inline std::vector<uint8_t> bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  hex_decode(hex, &out);
  return out;
}

inline std::string hex(const uint8_t* data, std::size_t length) {
  return hex_encode(data, length, HexCase::upper);
}
inline std::string hex(const std::vector<uint8_t>& data) { return hex(data.data(), data.size()); }
// The same text without spaces, for comparing with hex().
inline std::string unspaced(std::string text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// A decoded tree, released with its descriptor.
class Tree {
 public:
  explicit Tree(const Asn1TypeDescriptor& d) : d_(&d) {}
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { FreeAsn1Object(d_, value_); }

  int decode(const std::vector<uint8_t>& data, uint32_t* consumed = nullptr) {
    FreeAsn1Object(d_, value_);
    value_ = nullptr;
    uint32_t used = 0;
    const int result = Asn1DecodeItem(data.data(), static_cast<uint32_t>(data.size()), d_, &value_, &used);
    if (consumed != nullptr) *consumed = used;
    return result;
  }
  // The DER, or "error <code>".
  std::string encode() const {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    const int result = Asn1Encode(value_, d_, &out, &length);
    if (result != 0) return "error " + std::to_string(result);
    std::string text = hex(out, length);
    release_encoding(out);
    return text;
  }
  void* value() const { return value_; }
  void** slot() { return &value_; }
  template <typename T>
  T* as() const {
    return static_cast<T*>(value_);
  }

  static void release_encoding(uint8_t* out);

 private:
  const Asn1TypeDescriptor* d_;
  void* value_ = nullptr;
};

}  // namespace asn1_test
