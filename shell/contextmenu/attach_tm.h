// The extension's tablet dialog: it waits for a tablet or the token (a
// context of its own opened for each look when it loads the main key or
// when there is no context yet), then loads the main key into a new
// context (mode 1, its password asked for in the password dialog) or the
// signature key from the carrier (mode 0, series of seven attempts). It
// ends with OK also when nothing loaded: the caller tests the context and
// the key. Its poll-only form is common's, shown by the generator's key.
#pragma once

#include <string>

#include "common/attach_tm.h"
#include "operations/keys/secret_text.h"
#include "shell/contextmenu/key_dialog_session.h"

namespace contextmenu {

class CAttachTM : public common::CAttachTM {
 public:
  enum Mode : int { signature_key = 0, main_key = 1 };
  static constexpr int attempts_in_series = 7;
  static constexpr int main_key_password_tries = 2;

  CAttachTM(KeyDialogSession& session, int mode, const std::string& prompt);

  void on_timer(common::DialogView& view, int timer) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  void load_main_key(common::DialogView& view);
  void load_signature_key(common::DialogView& view);
  // Series of attempts until the key loads and passes its certificate
  // check (true), or the user gives up or the generator is not keyed.
  bool load_in_series(common::DialogView& view, const operations::SecretText& record, bool& cancelled);
  // The password dialog for the main key on the carrier: false on Cancel.
  bool ask_main_key_password(operations::SecretText& password);

  KeyDialogSession& session_;
  int mode_;
};

}  // namespace contextmenu
