// The installer's dialog (resource 102) over its behaviour, with the caption
// the behaviour gives for the system's bitness.
#pragma once

#include <windows.h>

#include "installer/setup_behaviour.h"
#include "winui/behaviour_dialog.h"

namespace installer {

class SetupDialog : public winui::BehaviourDialog {
 public:
  explicit SetupDialog(SetupBehaviour& behaviour) : BehaviourDialog(102, behaviour), behaviour_(behaviour) {}

 protected:
  bool on_init() override {
    const bool result = BehaviourDialog::on_init();
    SetWindowTextW(handle(), behaviour_.caption().c_str());
    return result;
  }

 private:
  SetupBehaviour& behaviour_;
};

}  // namespace installer
