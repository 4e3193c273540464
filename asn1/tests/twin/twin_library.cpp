// A test library exporting, at the same ordinals, the names the ASN.1
// library shares with the CMS library: each answers in a way of its own, so
// that a test can tell whose function a call reached.
#include "asn1/tests/twin/twin_library.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define TWIN_EXPORT
#else
#define TWIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

TWIN_EXPORT int GetVersionInfo(char* out, uint32_t* size) {
  const std::size_t length = std::strlen(kTwinBanner);
  if (out == nullptr || size == nullptr || *size < length + 1) return 49;
  std::memcpy(out, kTwinBanner, length + 1);
  *size = static_cast<uint32_t>(length);
  return 0;
}

TWIN_EXPORT int GetCmsSignatureTime(uint32_t, const char*, void*) { return kTwinResult; }
TWIN_EXPORT int GetBufferCmsSignatureTime(uint32_t, const uint8_t*, uint32_t, void*) { return kTwinResult; }
TWIN_EXPORT int DeleteBufferCmsSignerInfo(uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t*) {
  return kTwinResult;
}
TWIN_EXPORT int DeleteCmsSignerInfo(uint32_t, const char*, const char*) { return kTwinResult; }

}  // extern "C"
