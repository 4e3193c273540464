// The CMS library's start-up routine, run when the library is loaded.
#include "cms/binding/library_state.h"
#include "platform/library_startup.h"

ZARN_LIBRARY_STARTUP(cms::library_startup)
