/*
 * Runs the key dialogs modally from this module's resources, with a behaviour object supplied by
 * the caller. run_key_dialog takes the owner first, builds the dialog on the stack and returns its
 * end code; the number dialog has its own class just to widen its up-down.
 */
#include "shell/contextmenu/win/key_dialog_windows.h"

#include <climits>

#include "resource.h"
#include "winui/behaviour_dialog.h"
#include "winui/controls.h"
#include "winui/module.h"

namespace contextmenu {
namespace {

// The number dialog: its up-down spans every int.
class NumberDialog : public winui::BehaviourDialog {
 public:
  explicit NumberDialog(common::DialogBehaviour& behaviour)
      : BehaviourDialog(IDD_NOMER, behaviour, winui::current_module()) {}

 protected:
  bool on_init() override {
    // An up-down control starts with a far narrower default range, so it is widened before the
    // base initialisation runs.
    winui::UpDown(handle(), IDC_NOMER_SPIN).set_range(INT_MIN, INT_MAX);
    return BehaviourDialog::on_init();
  }
};

}  // namespace

HWND key_dialog_owner() { return GetActiveWindow(); }

int run_key_dialog(int dialog, common::DialogBehaviour& behaviour) {
  const HWND owner = key_dialog_owner();
  if (dialog == IDD_NOMER) {
    NumberDialog shown(behaviour);
    return static_cast<int>(shown.run_modal(owner));
  }
  winui::BehaviourDialog shown(dialog, behaviour, winui::current_module());
  return static_cast<int>(shown.run_modal(owner));
}

}  // namespace contextmenu
