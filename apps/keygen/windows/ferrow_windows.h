// The key generation program's windows: the wizard's first pages, the tab
// sheet CMySheet with its pages, the identifier dialog and the modal
// dialogs the behaviours ask for, each a thin shell over its behaviour.
#pragma once

#include <windows.h>

#include "apps/keygen/ferrow_startup.h"
#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/wizard_sheet.h"

namespace keygen_windows {

// Fills the state's rows that show windows: modal dialogs of the
// program's resources and the identifier dialog.
void install_window_operations(keygen::FerrowState& state);

// The identifier dialog (154) with its own page 3: true when it stored an
// identifier.
bool run_identifier_dialog(keygen::FerrowState& state);

// The tab sheet (132): until it closes.
void run_my_sheet(keygen::FerrowState& state);

// The wizard CWizardSheet, from its first three pages: true on Finish.
// Its pages hand on to the steps given (the program's own by default).
bool run_wizard(keygen::FerrowState& state, const keygen::WizardSteps& steps);
bool run_wizard(keygen::FerrowState& state);

class WindowsFrontEnds : public keygen::FerrowFrontEnds {
 public:
  bool run_wizard(keygen::FerrowState& state) override { return keygen_windows::run_wizard(state); }
  void run_sheet(keygen::FerrowState& state) override { run_my_sheet(state); }
};

}  // namespace keygen_windows
