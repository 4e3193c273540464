// The probe every program makes once it has bound a core: cr_init_zarn4 on
// the library folder with empty key arguments, in the form the core has,
// and cr_uninit of what it opened, so that the core learns its own folder.
// The answer is not examined.
#pragma once

#include <string>

#include "core/binding/core_table.h"

namespace operations {

void probe_core(const binding::CoreTable& core, const std::string& library_folder);

}  // namespace operations
