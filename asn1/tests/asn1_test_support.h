// Small helpers of the ASN.1 library's tests: hex in and out, object
// identifiers and times as the tests write them, names and lists that free
// themselves, and a value tree that frees itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/names/name_types.h"
#include "asn1/time/library_time.h"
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

#ifdef ZARN_TEST_DATA_DIR
// The committed GOST PKI in the tests' data folder.
inline const std::string kPki = std::string(ZARN_TEST_DATA_DIR) + "/gost_pki";
#endif

// A dotted object identifier as the library stores it (length first).
inline std::vector<uint8_t> prefixed(const char* dotted) {
  uint8_t oid[64];
  uint32_t size = sizeof oid;
  EXPECT_EQ(ConvertStringToOid(dotted, oid, &size), 0);
  return std::vector<uint8_t>(oid, oid + size);
}
inline const std::vector<uint8_t> kCommonName = bytes("03 55 04 03");
inline const std::vector<uint8_t> kOrganization = bytes("03 55 04 0A");
// PKCS #9 signing time, length first.
inline const uint8_t kSigningTimeOid[] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};

// "YYYY-MM-DD hh:mm:ss".
inline std::string text(const LibraryTime& t) {
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return out;
}

// The DER an Encode function (buffer, size in and out) writes, or
// "error <code>".
template <typename Encode>
std::string written(Encode encode) {
  uint32_t size = 0;
  const int result = encode(nullptr, &size);
  if (result != 0) return "error " + std::to_string(result);
  std::vector<uint8_t> out(size);
  EXPECT_EQ(encode(out.data(), &size), 0);
  return hex(out.data(), size);
}

struct NameDeleter {
  void operator()(X509Name* name) const { FreeX509Name(name); }
};
struct GeneralNamesDeleter {
  void operator()(X509GeneralNames* list) const { FreeX509GeneralNames(list); }
};
using Name = std::unique_ptr<X509Name, NameDeleter>;
using GeneralNames = std::unique_ptr<X509GeneralNames, GeneralNamesDeleter>;

// A list of one URI.
inline X509GeneralNames* uri_names(const std::string& uri) {
  X509GeneralNames* names = nullptr;
  EXPECT_EQ(CreateX509GeneralNames(&names), 0);
  EXPECT_EQ(AddX509GeneralName(names, asn1::kUniformResourceIdentifier, reinterpret_cast<const uint8_t*>(uri.data()),
                               static_cast<uint32_t>(uri.size())),
            0);
  return names;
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
