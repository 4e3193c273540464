// The host of the administrators' base check in this module: the tablet
// and drive dialogs from the extension's own resources.
#pragma once

#include <windows.h>

#include "shell/propsheet/admin_check.h"

namespace propsheet {

CheckHost check_host(HWND owner);

}  // namespace propsheet
