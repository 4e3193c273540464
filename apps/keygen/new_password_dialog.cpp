/*
 * Shows the password from the caller's buffer, which is not copied and must outlive the dialog.
 */
#include "apps/keygen/new_password_dialog.h"

#include "platform/codepage.h"

namespace keygen {

void CNewPassw::on_init(common::DialogView& view) {
  view.set_text(NEW_PASSWORD_TEXT, platform::to_wide(password_, platform::CodePage::cp1251));
}

void CNewPassw::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == NEW_PASSWORD_ANOTHER) {
    // Both this button and OK end with id_ok, so the caller has to ask another() to tell them
    // apart.
    another_ = true;
    view.end(common::id_ok);
  } else if (control == common::id_ok || control == common::id_cancel) {
    view.end(control);
  }
}

}  // namespace keygen
