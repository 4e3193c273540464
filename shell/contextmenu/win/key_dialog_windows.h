// The key dialogs shown from the extension's resources: the runner the
// key-dialog interface shows them with, each owned by the thread's active
// window (a key dialog over another, or the window of the command).
#pragma once

#include <windows.h>

#include "shell/contextmenu/key_dialog_session.h"

namespace contextmenu {

// Shows `dialog` of this module modally over the window on top.
int run_key_dialog(int dialog, common::DialogBehaviour& behaviour);

// The window boxes outside a dialog are owned by.
HWND key_dialog_owner();

}  // namespace contextmenu
