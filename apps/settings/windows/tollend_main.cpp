// Tollend: the settings program. It ends when its main dialog closes.
#include <windows.h>
#include <commctrl.h>

#include "apps/settings/key_cards.h"
#include "apps/settings/tollend_core.h"
#include "apps/settings/windows/tollend_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  // Registers the list view, tab and up-down classes before a dialog that contains them is
  // created.
  InitCommonControlsEx(&controls);
  settings::install_error_texts();
  settings::TollendState state;
  // The installed callbacks refer to this state, so it has to outlive the main dialog.
  settings_windows::install_window_operations(state);
  settings::install_card_printing(state);
  settings_windows::run_main_dialog(state);
  // The contexts are released only if the core module is loaded.
  if (state.core_module != nullptr) {
    settings::ReleaseCoreContext(state, state.viewer_context);
    settings::ReleaseCoreContext(state, state.tablet_context);
  }
  return 0;
}
