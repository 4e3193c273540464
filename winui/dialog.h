// A dialog from a resource template of the module that holds it, run
// modally or modeless; subclasses handle its messages. Timers, transparent
// statics and the end of a modal run live here.
#pragma once

#include <windows.h>

#include <set>

namespace winui {

class Dialog {
 public:
  // `module`: where the template is; null for the module of this code.
  explicit Dialog(int template_id, HINSTANCE module = nullptr);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Modal run: the value given to end(), or -1 when the dialog could not
  // be made.
  INT_PTR run_modal(HWND parent = nullptr);
  // Modeless: the window, shown unless asked to stay hidden; null when it
  // could not be made.
  HWND create_modeless(HWND parent = nullptr, bool show = true);
  void destroy();

  HWND handle() const { return window_; }
  HWND item(int control) const { return GetDlgItem(window_, control); }
  bool is_modal() const { return modal_; }

  void end(INT_PTR result);
  void start_timer(UINT_PTR timer, unsigned period_ms) { SetTimer(window_, timer, period_ms, nullptr); }
  void kill_timer(UINT_PTR timer) { KillTimer(window_, timer); }
  void post_command(int control) { PostMessageW(window_, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0); }
  // A static drawn without its own background (the dialog's shows through).
  void make_transparent(int control) { transparent_.insert(control); }

 protected:
  // Return true when the focus was not set (WM_INITDIALOG's meaning).
  virtual bool on_init() { return true; }
  virtual void on_command(int control, int code, HWND from);
  virtual void on_timer(UINT_PTR) {}
  // WM_NOTIFY: true when handled, with the result to give back.
  virtual bool on_notify(NMHDR*, LRESULT&) { return false; }
  // Any other message: true when handled, with its result.
  virtual bool on_message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
  // A modeless dialog's window is gone.
  virtual void on_destroyed() {}

  // The dialog procedure; WM_INITDIALOG's lparam is the object.
  static INT_PTR CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  INT_PTR handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  int template_id_;
  HINSTANCE module_;
  HWND window_ = nullptr;
  bool modal_ = false;
  std::set<int> transparent_;
};

// Whether the message belongs to one of the modeless dialogs this thread
// shows (then it was handled); message loops call it before dispatching.
bool is_modeless_dialog_message(MSG& message);

}  // namespace winui
