// A dialog whose behaviour is a portable class: this shell binds the
// controls by their identifiers, forwards the window's events to the
// behaviour and carries out what it asks through the view.
#pragma once

#include "common/dialog_view.h"
#include "winui/dialog.h"

namespace winui {

class BehaviourDialog : public Dialog, public common::DialogView {
 public:
  BehaviourDialog(int template_id, common::DialogBehaviour& behaviour, HINSTANCE module = nullptr);

  // common::DialogView
  std::wstring text(int control) override;
  void set_text(int control, const std::wstring& text) override;
  void clear_items(int control) override;
  int add_item(int control, const std::wstring& text) override;
  int item_count(int control) override;
  std::wstring item_text(int control, int index) override;
  int selection(int control) override;
  void select(int control, int index) override;
  bool checked(int control) override;
  void set_checked(int control, bool on) override;
  void enable(int control, bool on) override;
  void show(int control, bool on) override;
  void start_timer(int timer, unsigned period_ms) override { Dialog::start_timer(timer, period_ms); }
  void kill_timer(int timer) override { Dialog::kill_timer(timer); }
  void end(int result) override { Dialog::end(result); }
  void post_command(int control) override { Dialog::post_command(control); }
  int message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                  platform::MessageButtons buttons) override;
  std::optional<std::wstring> pick_open_file(const std::wstring& filter) override;
  std::optional<std::wstring> pick_folder(const std::wstring& title) override;
  void set_wait_cursor(bool on) override;
  bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) override;
  bool shell_open(const std::wstring& folder, const std::wstring& file) override;

 protected:
  bool on_init() override;
  void on_command(int control, int code, HWND from) override;
  void on_timer(UINT_PTR timer) override;

 private:
  common::DialogBehaviour& behaviour_;
  HCURSOR previous_cursor_ = nullptr;
};

}  // namespace winui
