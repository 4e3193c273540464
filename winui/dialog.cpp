/*
 * Runs dialog templates, modal or modeless, behind one window procedure that finds the C++ object
 * belonging to a window. The object's address arrives with WM_INITDIALOG, stays in the window's
 * DWLP_USER slot and is cleared at WM_NCDESTROY. In between, messages go through handle_message to
 * the virtual handlers. Modeless windows are also listed, so that a message loop can offer them
 * their keyboard messages through is_modeless_dialog_message.
 */
#include "winui/dialog.h"

#include <vector>

#include "winui/module.h"

namespace winui {
namespace {

// One list per thread, as a window's messages are handled on the thread that created it.
std::vector<HWND>& modeless_windows() {
  static thread_local std::vector<HWND> windows;
  return windows;
}

}  // namespace

Dialog::Dialog(int template_id, HINSTANCE module)
    : template_id_(template_id), module_(module ? module : current_module()) {}

// Closes a modeless window that is still open, so it can't call into a dead object. Virtual calls
// made from here reach Dialog's own versions, so a derived on_destroyed does not run.
Dialog::~Dialog() {
  if (window_ && !modal_) destroy();
}

INT_PTR Dialog::run_modal(HWND parent) {
  // Set before the window exists, because on_init may already call end(), which chooses by this
  // flag.
  modal_ = true;
  return DialogBoxParamW(module_, MAKEINTRESOURCEW(template_id_), parent, procedure, reinterpret_cast<LPARAM>(this));
}

HWND Dialog::create_modeless(HWND parent, bool show) {
  modal_ = false;
  HWND window =
      CreateDialogParamW(module_, MAKEINTRESOURCEW(template_id_), parent, procedure, reinterpret_cast<LPARAM>(this));
  if (window) {
    modeless_windows().push_back(window);
    if (show) ShowWindow(window, SW_SHOW);
  }
  return window;
}

void Dialog::destroy() {
  if (window_) DestroyWindow(window_);
}

void Dialog::end(INT_PTR result) {
  if (!window_) return;
  // EndDialog is meant for modal dialogs only; a modeless window has to be destroyed, and its
  // result is dropped.
  if (modal_)
    EndDialog(window_, result);
  else
    destroy();
}

void Dialog::on_command(int control, int code, HWND) {
  // The identifier itself becomes the result. BN_CLICKED is 0, the code that Enter and Escape also
  // arrive with.
  if (code == BN_CLICKED && (control == IDOK || control == IDCANCEL)) end(control);
}

INT_PTR CALLBACK Dialog::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lparam);
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    self->window_ = window;
  } else {
    self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, when no object is known yet;
  // they get the default handling.
  if (self == nullptr) return FALSE;
  const INT_PTR result = self->handle_message(message, wparam, lparam);
  // The last message a window receives. The handlers see it first, then the links between window
  // and object are cut.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    auto& windows = modeless_windows();
    for (auto it = windows.begin(); it != windows.end(); ++it)
      if (*it == window) {
        windows.erase(it);
        break;
      }
    self->window_ = nullptr;
    // Comes after all other use of the object, so an override may delete it; the result is already
    // in a local.
    if (!self->modal_) self->on_destroyed();
  }
  return result;
}

INT_PTR Dialog::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return on_init() ? TRUE : FALSE;
    case WM_COMMAND:
      on_command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return TRUE;
    case WM_TIMER:
      on_timer(wparam);
      return TRUE;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (!on_notify(reinterpret_cast<NMHDR*>(lparam), result)) return FALSE;
      // A dialog procedure's return value only says whether the message was handled; the answer
      // itself travels in DWLP_MSGRESULT.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      const int control = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      // Other controls fall through to on_message, which can still colour them.
      if (transparent_.count(control) == 0) break;
      SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
      // This message is an exception: the brush is returned directly. The null brush paints
      // nothing, so what lies behind the text stays visible.
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    }
    default:
      break;
  }
  LRESULT result = 0;
  if (on_message(message, wparam, lparam, result)) {
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

bool is_modeless_dialog_message(MSG& message) {
  // A copy: a dialog may end itself while it handles the message.
  const std::vector<HWND> windows = modeless_windows();
  // Skips windows in the copy that have since been destroyed, and stops at the first dialog that
  // takes the message.
  for (HWND window : windows)
    if (IsWindow(window) && IsDialogMessageW(window, &message)) return true;
  return false;
}

}  // namespace winui
