// The library's banner. The CMS library exports a GetVersionInfo of its
// own; each hands its banner to the one size-query copy they share.
#include "asn1/conversions/shared_names.h"
#include "base/version_banner.h"

extern "C" int GetVersionInfo(char* out, uint32_t* size) {
  return copy_version_banner(sizeof(void*) == 8 ? "DERKEL v1.0 (64bit) 15/05/2013 R.57 zarn"
                                                : "DERKEL v1.0 (32bit) 15/05/2013 R.57 zarn",
                             out, size);
}
