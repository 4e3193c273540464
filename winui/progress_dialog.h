// A modeless progress dialog: a text, the current item, a progress bar and
// a Cancel that stays live while workers run. Workers report by posting to
// the dialog (report_from_worker); the owner's thread waits with
// winui::pump_until. Cancel sets the flag and asks to wait; it does not
// close the dialog.
#pragma once

#include <atomic>
#include <string>

#include "winui/dialog.h"

namespace winui {

struct ProgressControls {
  int text;
  int item;
  int bar;
};

class ProgressDialog : public Dialog {
 public:
  ProgressDialog(int template_id, ProgressControls controls, std::wstring cancelling_text,
                 HINSTANCE module = nullptr);

  bool cancelled() const { return cancelled_.load(); }
  void set_range(int count);
  void set_progress(const std::wstring& text, const std::wstring& item);
  void step();
  int position() const;

  // From any thread: a text for the progress line, shown by the dialog's
  // own thread.
  void report_from_worker(const std::wstring& text);

 protected:
  bool on_init() override;
  void on_command(int control, int code, HWND from) override;
  bool on_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

 private:
  ProgressControls controls_;
  std::wstring cancelling_text_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace winui
