// Ferrow: the key generation program. It ends when the start-up returns.
#include <windows.h>
#include <commctrl.h>

#include "apps/keygen/windows/ferrow_windows.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  keygen::FerrowState state;
  keygen_windows::install_window_operations(state);
  keygen_windows::WindowsFrontEnds front_ends;
  keygen::run_ferrow(state, front_ends);
  state.close_flow();
  return 0;
}
