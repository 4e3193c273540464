// Ostrel: the installer. The suite is the archive appended to this
// program; the dialog decides where it goes and installs it, and the
// program's exit code tells a silent caller how it went.
#include <windows.h>
#include <commctrl.h>

#include "installer/install_folder.h"
#include "installer/setup_behaviour.h"
#include "installer/windows/setup_dialog.h"
#include "installer/windows/windows_setup_system.h"
#include "platform/file_system.h"

namespace {

// The command line without the program's own name.
std::wstring arguments_of(const wchar_t* line) {
  const wchar_t* p = line;
  if (*p == L'"') {
    ++p;
    while (*p != 0 && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != 0 && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

std::wstring own_path() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  installer::WindowsSetupSystem system(own_path());
  installer::SetupBehaviour behaviour(system,
                                      installer::default_install_folder(platform::environment("ProgramFiles")),
                                      arguments_of(GetCommandLineW()));
  installer::SetupDialog dialog(behaviour);
  if (dialog.run_modal() < 0) return 1;
  return behaviour.exit_code();
}
