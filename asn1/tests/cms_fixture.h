// CMS signed data as the CMS tests read it: handles that free themselves,
// encodings by the size query, and a SignedData rebuilt field by field
// from the getters of another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asn1/asn1_api.h"

namespace asn1_test {

struct ContentInfoDeleter {
  void operator()(CmsContentInfo* ci) const { FreeCmsContentInfo(ci); }
};
using ContentInfoHandle = std::unique_ptr<CmsContentInfo, ContentInfoDeleter>;

struct SignedDataDeleter {
  void operator()(CmsSignedData* sd) const { FreeCmsSignedData(sd); }
};
using SignedDataHandle = std::unique_ptr<CmsSignedData, SignedDataDeleter>;

struct SignerInfoDeleter {
  void operator()(CmsSignerInfo* si) const { FreeCmsSignerInfo(si); }
};
using SignerInfoHandle = std::unique_ptr<CmsSignerInfo, SignerInfoDeleter>;

// 1.2.840.113549.1.7.2 and .7.1 as LengthPrefixedOids.
extern const uint8_t kSignedDataOid[10];
extern const uint8_t kDataOid[10];

// The result of a size-query getter, or "error <code>" in its place.
template <typename Getter>
std::vector<uint8_t> queried_bytes(Getter get, int* result = nullptr) {
  uint32_t size = 0;
  int code = get(nullptr, &size);
  std::vector<uint8_t> out(size);
  if (code == 0 && size != 0) code = get(out.data(), &size);
  if (result != nullptr) *result = code;
  out.resize(code == 0 ? size : 0);
  return out;
}

// Appends each attribute of `from` to `to`, type and values read through
// the getters.
void copy_attributes(const RsaAttributes* from, RsaAttributes* to);

// The SignedData inside a ContentInfo file (a failed test and null when it
// does not decode).
SignedDataHandle signed_data_of(std::vector<uint8_t> content_info);
std::vector<uint8_t> encode_signed_data(const CmsSignedData* sd);
// A ContentInfo of type signedData around the SignedData's DER.
std::vector<uint8_t> content_info_of(const CmsSignedData* sd);

// A new SignedData holding, field by field, what the getters read from
// `source`.
SignedDataHandle rebuild_signed_data(CmsSignedData* source);

// Every CMS file of a set made by make_gost_cms.sh reads back: the DER ones
// to their own bytes, the BER ones to OpenSSL's DER of them; the rebuilt
// copies encode the same; PEM decodes in place.
void check_cms_files(const std::string& folder);

}  // namespace asn1_test
