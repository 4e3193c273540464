// The settings program's windows: the main dialog (130) with its pages in
// a sheet of its own, each page a thin shell over its behaviour, and the
// modal dialogs the behaviours ask for.
#pragma once

#include "apps/settings/tollend_state.h"

namespace settings_windows {

// Fills the state's rows that show windows: the shared dialogs and the
// main key's password.
void install_window_operations(settings::TollendState& state);

// The main dialog, until the program ends.
void run_main_dialog(settings::TollendState& state);

}  // namespace settings_windows
