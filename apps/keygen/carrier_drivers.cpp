#include "apps/keygen/carrier_drivers.h"

namespace keygen {
namespace {

// The flags byte of a context for `mode`; -1 when no context comes back
// (cr_init is judged by its handle).
int flags_of_context(const binding::CoreTable& core, int mode) {
  int flags = 0;
  cr_handle context = 0;
  core.init(mode, "", "", "", nullptr, nullptr, &flags, &context);
  if (context == 0) return -1;
  core.cr_uninit(context);
  return flags;
}

}  // namespace

bool driver_present(int mode, int flags) {
  return mode == 1 ? (flags & flag_touch_memory) != 0 : (flags & flag_token) != 0;
}

int DetectCarrierDrivers(const binding::CoreTable& core) {
  const int reader_flags = flags_of_context(core, 1);
  const bool reader = reader_flags >= 0 && (reader_flags & flag_touch_memory) != 0 && (reader_flags & flag_token) == 0;
  const int token_flags = flags_of_context(core, 2);
  const bool token = token_flags >= 0 && (token_flags & flag_token) != 0;
  if (reader && token) return 0;
  if (reader) return 1;
  if (token) return 2;
  return -1;
}

}  // namespace keygen
