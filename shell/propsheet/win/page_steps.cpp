/*
 * Builds a host whose dialog callback captures the owner window by value, so it can still run
 * modal dialogs after check_host returns.
 */
#include "shell/propsheet/win/page_steps.h"

#include "winui/behaviour_dialog.h"
#include "winui/module.h"

namespace propsheet {

CheckHost check_host(HWND owner) {
  CheckHost host;
  host.owner = owner;
  host.run_dialog = [owner](int dialog, common::DialogBehaviour& behaviour) {
    winui::BehaviourDialog window(dialog, behaviour, winui::current_module());
    return static_cast<int>(window.run_modal(owner));
  };
  return host;
}

}  // namespace propsheet
