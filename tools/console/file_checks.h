// The file checks of the shared operations, under the console's names.
#pragma once

#include "operations/files/file_checks.h"

namespace console {

using operations::clear_read_only;
using operations::file_openable;
using operations::file_size;

}  // namespace console
