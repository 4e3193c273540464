// What the key dialogs of one command's set-up share: the command state,
// the way a dialog of the extension's resources is shown, the window that
// owns the boxes shown outside a dialog, and the clock of the signer's
// certificate check; the generator's key and the certificate check as the
// dialogs call them.
#pragma once

#include <functional>
#include <string>

#include "common/dialog_view.h"
#include "shell/contextmenu/command_state.h"
#include "shell/contextmenu/signer_certificate.h"

namespace contextmenu {

inline constexpr wchar_t product_caption[] = L"Quillmark 5.7.5";

// Shows dialog `dialog` of the extension's resources modally with
// `behaviour`: the value it ended with, -1 when it could not be shown.
using RunDialog = std::function<int(int dialog, common::DialogBehaviour& behaviour)>;

struct DialogHost {
  RunDialog run_dialog;
  // The window on top, owner of the boxes shown outside a dialog.
  std::function<platform::WindowHandle()> owner = [] { return platform::WindowHandle(); };
  Clock clock;
};

class KeyDialogSession {
 public:
  KeyDialogSession(CommandState& state, const DialogHost& host) : state_(state), host_(host) {}

  CommandState& state() { return state_; }
  int run_dialog(int dialog, common::DialogBehaviour& behaviour) const { return host_.run_dialog(dialog, behaviour); }

  // The generator keyed for the medium `which` (0 the signature key's, 1
  // the main key's), the boxes owned by the dialog of `view`, a carrier
  // waited for in the tablet dialog's poll-only form: 0, or 1 after
  // "Внимание! Ключи не созданы!".
  int init_prnd_key(common::DialogView& view, int which);
  // The signer's certificate of the key just loaded: 0, or the result
  // after its message, the key closed.
  int check_key_certificate(common::DialogView& view);
  // The tablet dialog in its poll-only form with `prompt`: true when a
  // carrier answered, false on Cancel.
  bool wait_for_carrier(const std::string& prompt);

 private:
  CommandState& state_;
  const DialogHost& host_;
};

// A box of a key dialog: UTF-8 texts; its answer. Every error box of the
// dialogs is captioned and iconed by its caller.
int show_box(common::DialogView& view, const std::string& text, const std::string& caption,
             platform::MessageIcon icon = platform::MessageIcon::error,
             platform::MessageButtons buttons = platform::MessageButtons::ok);

}  // namespace contextmenu
