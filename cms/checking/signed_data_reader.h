// A CMS signature's bytes read as far as its SignedData: the ContentInfo
// (PEM decoded in place, or DER), its type id-signedData, its content
// decoded. Both structures are freed with the reader.
#pragma once

#include <cstdint>
#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/certificate_request/certificate_request.h"

namespace cms {

// 1.2.840.113549.1.7.2 as a length-prefixed OID.
extern const uint8_t kSignedDataOid[10];

class SignedDataReader {
 public:
  SignedDataReader() = default;
  ~SignedDataReader();
  SignedDataReader(const SignedDataReader&) = delete;
  SignedDataReader& operator=(const SignedDataReader&) = delete;

  // 314 when the ContentInfo is of another type; the decoders' codes.
  int read(uint8_t* bytes, uint32_t length);

  CmsSignedData* signed_data() const { return signed_data_; }
  // The SignedData handed over: the caller frees it with FreeCmsSignedData.
  CmsSignedData* release_signed_data() {
    CmsSignedData* taken = signed_data_;
    signed_data_ = nullptr;
    return taken;
  }

 private:
  CmsContentInfo* content_info_ = nullptr;
  CmsSignedData* signed_data_ = nullptr;
};

// A size query of the ASN.1 library run twice into a vector.
using certificate_request::query_bytes;

}  // namespace cms
