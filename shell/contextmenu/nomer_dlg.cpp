/*
 * Shows the starting number, and on OK replaces it with the typed one before the dialog ends. The
 * caller reads number() after an OK; on Cancel the starting value is still there.
 */
#include "shell/contextmenu/nomer_dlg.h"

#include <string>

#include "common/whole_number.h"
#include "shell/contextmenu/key_dialog_session.h"

namespace contextmenu {

void CNomerDlg::on_init(common::DialogView& view) { view.set_text(IDC_NOMER_EDIT, std::to_wstring(number_)); }

void CNomerDlg::on_command(common::DialogView& view, int control, common::Notice notice) {
  // Other notices, such as those from the edit, must not reach the button handling.
  if (notice != common::Notice::clicked) return;
  if (control == common::id_ok) {
    const std::optional<int> typed = common::whole_number(view.text(IDC_NOMER_EDIT));
    // An empty optional marks bad input, so a typed 0 is still accepted.
    if (!typed) {
      // The dialog stays open on anything but a whole number.
      view.message_box(L"Введите целое число.", product_caption, platform::MessageIcon::warning);
      view.focus(IDC_NOMER_EDIT);
      return;
    }
    number_ = *typed;
    view.end(common::id_ok);
  } else if (control == common::id_cancel) {
    view.end(common::id_cancel);
  }
}

}  // namespace contextmenu
