// A property page whose behaviour is a portable class, as BehaviourDialog
// is for a dialog: the page's end presses the sheet's OK or Cancel.
#pragma once

#include "common/dialog_view.h"
#include "winui/property_sheet.h"
#include "winui/window_view.h"

namespace winui {

class BehaviourPage : public PropertyPage, public WindowView {
 public:
  BehaviourPage(int template_id, common::DialogBehaviour& behaviour, HINSTANCE module = nullptr)
      : PropertyPage(template_id, module), behaviour_(behaviour) {}

  void start_timer(int timer, unsigned period_ms) override { Dialog::start_timer(timer, period_ms); }
  void kill_timer(int timer) override { Dialog::kill_timer(timer); }
  void end(int result) override;
  void post_command(int control) override { Dialog::post_command(control); }
  void set_modified(bool on) override { PropertyPage::set_modified(on); }

 protected:
  bool on_init() override {
    behaviour_.on_init(*this);
    return true;
  }
  void on_command(int control, int code, HWND from) override { forward_command(behaviour_, control, code, from); }
  void on_timer(UINT_PTR timer) override { behaviour_.on_timer(*this, static_cast<int>(timer)); }
  bool on_page_notify(NMHDR* header, LRESULT& result) override {
    result = 0;
    return forward_notify(behaviour_, header);
  }
  HWND view_window() const override { return handle(); }

 private:
  common::DialogBehaviour& behaviour_;
};

}  // namespace winui
