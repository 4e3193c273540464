// A dialog whose behaviour is a portable class: this shell binds the
// controls by their identifiers, forwards the window's events to the
// behaviour and carries out what it asks through the view.
#pragma once

#include "common/dialog_view.h"
#include "winui/dialog.h"
#include "winui/window_view.h"

namespace winui {

class BehaviourDialog : public Dialog, public WindowView {
 public:
  BehaviourDialog(int template_id, common::DialogBehaviour& behaviour, HINSTANCE module = nullptr);

  // common::DialogView: the dialog's timers, end and posted clicks.
  void start_timer(int timer, unsigned period_ms) override { Dialog::start_timer(timer, period_ms); }
  void kill_timer(int timer) override { Dialog::kill_timer(timer); }
  void end(int result) override { Dialog::end(result); }
  void post_command(int control) override { Dialog::post_command(control); }

 protected:
  bool on_init() override;
  void on_command(int control, int code, HWND from) override;
  void on_timer(UINT_PTR timer) override;
  HWND view_window() const override { return handle(); }

 private:
  common::DialogBehaviour& behaviour_;
};

}  // namespace winui
