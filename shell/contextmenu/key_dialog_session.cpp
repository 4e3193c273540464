/*
 * Connects the key dialogs to the command's shared state and host. Keying the generator passes
 * down a callback that comes back to wait_for_carrier, which polls the core for a carrier behind a
 * modal dialog and reports only whether that dialog ended with OK. The certificate check works on
 * the private key held in the same state, so a key dialog must have loaded it first.
 */
#include "shell/contextmenu/key_dialog_session.h"

#include <utility>

#include "common/attach_tm.h"
#include "common/shared_dialog_forms.h"
#include "platform/codepage.h"
#include "shell/contextmenu/generator_key_boxes.h"

namespace contextmenu {

int KeyDialogSession::init_prnd_key(common::DialogView& view, int which) {
  // The callback captures this session, so the session has to live until InitPrndKey returns.
  return InitPrndKey(view.window(), state_, which, [this](const std::string& prompt) { return wait_for_carrier(prompt); });
}

int KeyDialogSession::check_key_certificate(common::DialogView& view) {
  return CheckKeyCertificate(view.window(), state_, &state_.private_key, host_.clock);
}

bool KeyDialogSession::wait_for_carrier(const std::string& prompt) {
  common::TabletPoll poll;
  CommandState* state = &state_;
  // The context as it is at each tick.
  poll.context = state_.context;
  // The context is read through the state pointer on every call and the handle passed in is
  // ignored, so the poll follows a context replaced while the dialog is up.
  poll.get_tm_number = [state](std::intptr_t, void* buffer, int* length) {
    return state->core.cr_get_tm_number(state->context, buffer, length);
  };
  common::CAttachTM wait(common::contextmenu_attach_tm, std::move(poll),
                         platform::to_wide(prompt, platform::CodePage::utf8));
  // Any result but OK gives false, which covers Cancel and the -1 of a dialog that could not be
  // shown.
  return host_.run_dialog(common::contextmenu_attach_tm.dialog, wait) == common::id_ok;
}

int show_box(common::DialogView& view, const std::string& text, const std::string& caption, platform::MessageIcon icon,
             platform::MessageButtons buttons) {
  return view.message_box(platform::to_wide(text, platform::CodePage::utf8),
                          platform::to_wide(caption, platform::CodePage::utf8), icon, buttons);
}

}  // namespace contextmenu
