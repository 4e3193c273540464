// Whole CMS signatures in a buffer: one signer removed, one signer's
// signing time. The CMS library exports functions of the same names with
// other rules: the library's code calls these, never the exported names.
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

// Signer `signer` (from 1) removed, the ContentInfo by the size query; for
// the only signer of an attached signature its content (322 when
// detached). 32 for a missing argument or signer, 314 for another content
// type.
int delete_signer(uint32_t signer, const uint8_t* data, uint32_t length, uint8_t* out, uint32_t* size);

// The signingTime attribute of signer `signer` (from 1): 322 for signer 0,
// a signer past the last or no signingTime (the time then all zero), 323
// for an attribute before it with other than one value of at most 8192
// bytes.
int signer_signing_time(uint32_t signer, const uint8_t* data, uint32_t length, LibraryTime* out);

}  // namespace asn1
