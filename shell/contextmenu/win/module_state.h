// What the loaded extension keeps between calls: the command state of the
// one run at a time, the core's encryption support as the last menu or
// entry found it, and whether the last selection was a single ".p7s".
#pragma once

#include <windows.h>

#include "shell/contextmenu/command_run.h"
#include "shell/contextmenu/command_state.h"

namespace contextmenu {

struct ModuleState {
  CommandState command;
  // Until a menu or an encryption entry asks the core: a process that
  // only signs never loads it for that.
  int encryption_support = encryption_absent;
  bool single_p7s = false;
};

ModuleState& module_state();

// The operations of the extension's commands.
const OperationTable& extension_operations();

// The key dialogs the set-ups ask through.
KeyDialogs& extension_key_dialogs();

// Runs `command` over `paths` behind the progress dialog, `owner` its owner.
RunResult run_extension_command(Command command, const std::vector<std::wstring>& paths, HWND owner);

}  // namespace contextmenu
