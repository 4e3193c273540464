#include "asn1/conversions/version_info.h"

#include <cstring>

#include "asn1/asn1_api.h"
#include "asn1/asn1_result.h"
#include "asn1/conversions/shared_names.h"

namespace asn1 {

const char* banner() {
  return sizeof(void*) == 8 ? "DERKEL v1.0 (64bit) 15/05/2013 R.57 zarn" : "DERKEL v1.0 (32bit) 15/05/2013 R.57 zarn";
}

int version_info(char* out, uint32_t* size) {
  if (out == nullptr || size == nullptr) return ASN1_ERR_PARAM;
  const std::size_t length = std::strlen(banner());
  if (*size < length + 1) {
    *size = static_cast<uint32_t>(length + 1);
    return ASN1_ERR_BUFFER;
  }
  std::memcpy(out, banner(), length + 1);
  *size = static_cast<uint32_t>(length);
  return ASN1_OK;
}

}  // namespace asn1

extern "C" int GetVersionInfo(char* out, uint32_t* size) { return asn1::version_info(out, size); }
