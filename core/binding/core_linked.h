// The crypto core's table filled from the library the program links: the
// current forms, no cr_ssl_ functions (the suite's core has none).
#pragma once

#include "core/binding/core_table.h"

namespace binding {

const CoreTable& linked_core();

}  // namespace binding
