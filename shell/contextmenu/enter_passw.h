// The extension's password dialog: the password of a signature-key file,
// the key loaded with it (mode 0); the main key loaded from its files
// (mode 1, first without a password, OK pressed by the dialog itself); the
// password of a main key on a carrier handed to the tablet dialog (mode 2).
// The edit takes six characters; in mode 0 OK waits for a right sixth one.
#pragma once

#include "operations/keys/secret_text.h"
#include "shell/contextmenu/key_dialog_ids.rh"
#include "shell/contextmenu/key_dialog_session.h"

namespace contextmenu {

class CEnterPassw : public common::DialogBehaviour {
 public:
  enum Mode : int { key_file = 0, main_key_files = 1, main_key_password = 2 };
  static constexpr int password_length = 6;
  static constexpr int password_tries = 3;

  // `handed_out`: where mode 2 leaves the password typed.
  CEnterPassw(KeyDialogSession& session, int mode, operations::SecretText* handed_out = nullptr)
      : session_(session), mode_(mode), handed_out_(handed_out) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  void on_change_password(common::DialogView& view);
  void load_signature_key(common::DialogView& view);
  void load_main_key(common::DialogView& view);
  // Modes 0 and 2 end here: the generator keyed, or the context released.
  void finish(common::DialogView& view);
  // A wrong password: the edit empty, OK disabled, the focus on the edit.
  void try_again(common::DialogView& view);

  KeyDialogSession& session_;
  int mode_;
  operations::SecretText* handed_out_;
};

}  // namespace contextmenu
