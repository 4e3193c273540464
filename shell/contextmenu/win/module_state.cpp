/*
 * Holds the extension's process-wide objects, each built at its first use, and starts command runs
 * from them. Menu and rundll32 commands both pass through run_extension_command, which joins
 * paths, stored encryption support, key dialogs and a progress view into one request for
 * run_command.
 */
#include "shell/contextmenu/win/module_state.h"

#include <ctime>

#include "shell/contextmenu/extension_texts.h"
#include "shell/contextmenu/resource_key_dialogs.h"
#include "shell/contextmenu/win/key_dialog_windows.h"
#include "shell/contextmenu/win/progress_view.h"

namespace contextmenu {

ModuleState& module_state() {
  // The extension's wording of the result codes from its first use on.
  static ModuleState state = [] {
    install_error_texts();
    return ModuleState{};
  }();
  return state;
}

const OperationTable& extension_operations() {
  static const OperationTable table = extension_table();
  return table;
}

KeyDialogs& extension_key_dialogs() {
  // The owner is looked up at each call, not stored, because the active window changes as one key
  // dialog opens over another.
  static ResourceKeyDialogs dialogs(DialogHost{run_key_dialog, [] { return platform::WindowHandle(key_dialog_owner()); },
                                               [] { return std::time(nullptr); }});
  return dialogs;
}

RunResult run_extension_command(Command command, const std::vector<std::wstring>& paths, HWND owner) {
  ProgressView view(owner);
  RunRequest request;
  request.command = command;
  // Just a pointer is kept, so the caller's vector must live until run_command returns.
  request.paths = &paths;
  request.owner = owner;
  request.encryption_support = module_state().encryption_support;
  request.dialogs = &extension_key_dialogs();
  return run_command(request, view, extension_operations(), module_state().command);
}

}  // namespace contextmenu
