// A CMS signature's SignedData read from, and wrapped back into, its
// ContentInfo.
#pragma once

#include <cstdint>
#include <memory>

#include "asn1/asn1_api.h"

namespace asn1 {

struct SignedDataFree {
  void operator()(CmsSignedData* sd) const { FreeCmsSignedData(sd); }
};
using SignedData = std::unique_ptr<CmsSignedData, SignedDataFree>;
struct ContentInfoFree {
  void operator()(CmsContentInfo* ci) const { FreeCmsContentInfo(ci); }
};
using ContentInfo = std::unique_ptr<CmsContentInfo, ContentInfoFree>;

// Whether a LengthPrefixedOid is the dotted identifier.
bool oid_equals(const uint8_t* oid, uint32_t size, const char* dotted);

// The SignedData of a ContentInfo given as PEM, Base64 or DER: 314 for
// another content type. The caller's bytes stay as they are: PEM is decoded
// in a copy.
int decode_signed_data(const uint8_t* data, uint32_t length, SignedData* out);

// A ContentInfo of type signedData around the SignedData, by the size query.
int wrap_signed_data(const CmsSignedData* sd, uint8_t* out, uint32_t* size);

}  // namespace asn1
