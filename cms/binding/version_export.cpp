// The library's version banner.
#include "base/version_banner.h"
#include "cms/cms_api.h"
#include "cms/binding/export_guard.h"

namespace {

#if INTPTR_MAX > INT32_MAX
// The pointer width picks the text at compile time; both banners have the same length.
constexpr char kBanner[] = "SIGMORA v1.0 (64bit) 27/09/2013 R.34 zarn";
#else
constexpr char kBanner[] = "SIGMORA v1.0 (32bit) 27/09/2013 R.34 zarn";
#endif

}  // namespace

// After a failed start-up neither out nor length is touched.
extern "C" int GetVersionInfo(char* out, uint32_t* length) {
  CMS_REQUIRE_STARTED(CMS_ERR_NO_CORE);
  return copy_version_banner(kBanner, out, length);
}
