/*
 * Passes a dialog's start, commands and timer ticks on to a behaviour object held by reference,
 * which therefore has to outlive the dialog.
 */
#include "winui/behaviour_dialog.h"

namespace winui {

BehaviourDialog::BehaviourDialog(int template_id, common::DialogBehaviour& behaviour, HINSTANCE module)
    : Dialog(template_id, module), behaviour_(behaviour) {}

bool BehaviourDialog::on_init() {
  behaviour_.on_init(*this);
  return true;
}

void BehaviourDialog::on_command(int control, int code, HWND from) { forward_command(behaviour_, control, code, from); }

void BehaviourDialog::on_timer(UINT_PTR timer) { behaviour_.on_timer(*this, static_cast<int>(timer)); }

}  // namespace winui
