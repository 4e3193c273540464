/*
 * Answers a set-up's requests for keys by running modal dialogs through the host. Each key request
 * makes a session over the caller's state and a dialog over that session, both living on the stack
 * until the modal run ends; the key itself comes back through the state, and the return value only
 * says whether the dialog ended with OK. The certificate steps show no dialog of their own here
 * and just take the host's top window as owner.
 */
#include "shell/contextmenu/resource_key_dialogs.h"

#include "common/shared_dialog_forms.h"
#include "shell/contextmenu/attach_tm.h"
#include "shell/contextmenu/enter_passw.h"
#include "shell/contextmenu/nomer_dlg.h"

namespace contextmenu {

bool ResourceKeyDialogs::open_main_key(CommandState& state, const std::string& prompt) {
  KeyDialogSession session(state, host_);
  // Where the main key is kept decides the dialog: files need a password and leave `prompt`
  // unused, a carrier is asked for with `prompt`.
  if (state.keys.main_key_in_files) {
    CEnterPassw dialog(session, CEnterPassw::main_key_files);
    return host_.run_dialog(IDD_ENTER_PASSW, dialog) == common::id_ok;
  }
  CAttachTM dialog(session, CAttachTM::main_key, prompt);
  return host_.run_dialog(common::contextmenu_attach_tm.dialog, dialog) == common::id_ok;
}

bool ResourceKeyDialogs::load_key_with_password(CommandState& state) {
  KeyDialogSession session(state, host_);
  CEnterPassw dialog(session, CEnterPassw::key_file);
  return host_.run_dialog(IDD_ENTER_PASSW, dialog) == common::id_ok;
}

bool ResourceKeyDialogs::load_key_from_carrier(CommandState& state, const std::string& prompt) {
  KeyDialogSession session(state, host_);
  CAttachTM dialog(session, CAttachTM::signature_key, prompt);
  return host_.run_dialog(common::contextmenu_attach_tm.dialog, dialog) == common::id_ok;
}

bool ResourceKeyDialogs::ask_number(int& number) {
  CNomerDlg dialog(number);
  // `number` is written only after OK, so Cancel or a dialog that could not be shown leaves the
  // caller's value alone.
  if (host_.run_dialog(IDD_NOMER, dialog) != common::id_ok) return false;
  number = dialog.number();
  return true;
}

int ResourceKeyDialogs::load_cert_stores(CommandState& state) { return LoadCertStores(host_.owner(), state); }

void ResourceKeyDialogs::check_key_certificate(CommandState& state) {
  // The owner is asked for at the moment of the call, so the box belongs to whichever window is on
  // top then. No result is passed back to the set-up.
  CheckKeyCertificate(host_.owner(), state, &state.private_key, host_.clock);
}

}  // namespace contextmenu
