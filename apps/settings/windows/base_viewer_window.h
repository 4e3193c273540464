// The base viewer's window (129): the report list of winui with its rows'
// colours, header clicks and double clicks given to the behaviour.
#pragma once

#include <windows.h>

#include "apps/settings/tollend_state.h"

namespace settings_windows {

// Runs the viewer on the state's viewed slot, owned by `owner`; its result.
int run_base_viewer(settings::TollendState& state, HWND owner);

}  // namespace settings_windows
