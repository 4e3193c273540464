#include "shell/contextmenu/win/module_state.h"

#include <ctime>

#include "shell/contextmenu/signer_certificate.h"
#include "shell/contextmenu/win/progress_view.h"

namespace contextmenu {
namespace {

// The key dialogs of the extension's own are not in this module yet: each
// key request ends as the user's Cancel does, and the set-up reports it.
// The certificate steps are the signing run's own.
class NoKeyDialogs : public KeyDialogs {
 public:
  bool open_main_key(CommandState&, const std::string&) override { return false; }
  bool load_key_with_password(CommandState&) override { return false; }
  bool load_key_from_carrier(CommandState&, const std::string&) override { return false; }
  bool ask_number(int&) override { return false; }
  int load_cert_stores(CommandState& state) override { return LoadCertStores(nullptr, state); }
  void check_key_certificate(CommandState& state) override {
    CheckKeyCertificate(nullptr, state, &state.private_key, [] { return std::time(nullptr); });
  }
};

}  // namespace

ModuleState& module_state() {
  static ModuleState state;
  return state;
}

const OperationTable& extension_operations() {
  static const OperationTable table = [] {
    OperationTable t = setup_table();
    for (int c = 0; c < 3; ++c)
      t[static_cast<std::size_t>(c)].summary = [](platform::WindowHandle, CommandState& state, int,
                                                  const std::wstring&) { release_after_run(state); };
    return t;
  }();
  return table;
}

KeyDialogs& extension_key_dialogs() {
  static NoKeyDialogs dialogs;
  return dialogs;
}

RunResult run_extension_command(Command command, const std::vector<std::wstring>& paths, HWND owner) {
  ProgressView view(owner);
  RunRequest request;
  request.command = command;
  request.paths = &paths;
  request.owner = owner;
  request.encryption_support = module_state().encryption_support;
  request.dialogs = &extension_key_dialogs();
  return run_command(request, view, extension_operations(), module_state().command);
}

}  // namespace contextmenu
