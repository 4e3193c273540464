/*
 * Opens core contexts with whichever init function is bound, trying init before init3. The
 * temporary context wraps the same path with mode 0 and ends what it opened.
 */
#include "cms/session/crypto_context.h"

#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"

namespace cms {
namespace {

constexpr int kBit7 = 128;

int call_init(int mode, int* flags, cr_handle* context) {
  const CoreFunctions& f = core();
  if (f.init != nullptr) return f.init(mode, nullptr, nullptr, "", nullptr, nullptr, flags, context);
  if (f.init3 != nullptr) return f.init3(mode, flags, context);
  return CMS_ERR_NO_CORE;
}

}  // namespace

int init_crypto_context(int mode, int* flags, cr_handle* context) {
  if (context == nullptr) return CMS_ERR_PARAM;
  *context = 0;
  int own_flags = 0;
  if (flags == nullptr) flags = &own_flags;
  int answer = call_init(mode, flags, context);
  // Each refusal takes 128 off: mode 129 is retried as 1, mode 300 as 172 and then 44. Below 128
  // the loop stops.
  while (answer == CMS_ERR_PARAM && mode - kBit7 >= 0) {
    mode -= kBit7;
    answer = call_init(mode, flags, context);
  }
  if (*context != 0 && core().init_prnd != nullptr) core().init_prnd(*context, "", 0);
  // The handle decides, not the code: a context made along with a nonzero answer still counts as
  // success.
  return *context != 0 ? CMS_OK : answer;
}

TemporaryContext::TemporaryContext() { result_ = init_crypto_context(0, nullptr, &handle_); }

TemporaryContext::~TemporaryContext() {
  if (handle_ != 0 && core().uninit != nullptr) core().uninit(handle_);
}

}  // namespace cms
