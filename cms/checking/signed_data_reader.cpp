/*
 * Unwraps a CMS message in two decodes: the outer ContentInfo first, then, once its type OID
 * matches, the SignedData from the content bytes copied out of it, with the first failing step's
 * code ending the read.
 */
#include "cms/checking/signed_data_reader.h"

#include "cms/binding/asn1_binding.h"
#include "cms/cms_result.h"

namespace cms {

// The leading 9 counts the bytes after it; 0x2A holds the first two arcs, 1 * 40 + 2 = 42.
const uint8_t kSignedDataOid[10] = {9, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};

// A SignedData handed over by release_signed_data has left null here, so it is not freed twice.
SignedDataReader::~SignedDataReader() {
  if (signed_data_ != nullptr) CMS_ASN1(FreeCmsSignedData)(signed_data_);
  if (content_info_ != nullptr) CMS_ASN1(FreeCmsContentInfo)(content_info_);
}

int SignedDataReader::read(uint8_t* bytes, uint32_t length) {
  int result = CMS_ASN1(DecodeCmsContentInfo)(bytes, length, &content_info_);
  if (result != CMS_OK) return result;
  uint8_t type[64] = {};
  uint32_t type_size = sizeof type;
  result = CMS_ASN1(GetCmsContentInfoTypeOid)(content_info_, type, &type_size);
  if (result != CMS_OK) return result;
  if (CMS_ASN1(IsOidEquals)(type, kSignedDataOid) == 0) return CMS_ERR_NOT_SIGNED_DATA;
  std::vector<uint8_t> content;
  result = query_bytes([&](uint8_t* out, uint32_t* size) { return CMS_ASN1(GetCmsContentInfoContent)(content_info_, out, size); },
                       content);
  if (result != CMS_OK) return result;
  return CMS_ASN1(DecodeCmsSignedData)(content.data(), static_cast<uint32_t>(content.size()), &signed_data_);
}

}  // namespace cms
