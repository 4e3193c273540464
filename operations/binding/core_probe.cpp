/*
 * Opens a core context on a folder only to close it again.
 */
#include "operations/binding/core_probe.h"

namespace operations {

void probe_core(const binding::CoreTable& core, const std::string& library_folder) {
  int flags = 0;
  cr_handle context = 0;
  core.init_zarn4(library_folder.c_str(), 0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context, nullptr, 0,
                  nullptr);
  // A zero handle means there is nothing to close.
  if (context != 0 && core.cr_uninit != nullptr) core.cr_uninit(context);
}

}  // namespace operations
