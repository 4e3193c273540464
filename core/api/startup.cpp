// The crypto core's start-up routine, run when the library is loaded.
#include "core/api/library_state.h"
#include "platform/library_startup.h"

ZARN_LIBRARY_STARTUP(core::library_startup)
