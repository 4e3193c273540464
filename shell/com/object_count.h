// The count of a COM server's live objects (class factories and extension
// objects), which decides whether the server may be unloaded. All calls
// come on the apartment's thread; the count is atomic anyway.
#pragma once

#include <windows.h>

namespace shellcom {

void object_created();
void object_destroyed();
long live_objects();

// DllCanUnloadNow's answer: S_OK when no object lives, else S_FALSE.
HRESULT can_unload_now();

}  // namespace shellcom
