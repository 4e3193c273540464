/*
 * Shows a command run's progress in one modeless dialog, while the run itself pumps the messages
 * that keep the window alive. create() must succeed before show() or progress(), which use the
 * dialog without a test; window(), cancelled() and destroy() also work when there is none.
 */
#include "shell/contextmenu/win/progress_view.h"

#include "shell/contextmenu/win/resource.h"
#include "winui/message_pump.h"
#include "winui/module.h"

namespace contextmenu {

ProgressView::ProgressView(HWND owner) : owner_(owner) {}

ProgressView::~ProgressView() { destroy(); }

void ProgressView::enable_owner(bool on) {
  if (owner_ != nullptr) PostMessageW(owner_, WM_ENABLE, on ? TRUE : FALSE, 0);
}

bool ProgressView::create() {
  dialog_ = std::make_unique<winui::ProgressDialog>(
      IDD_PROGRESS, winui::ProgressControls{IDC_PROGRESS_TEXT, IDC_CURRENT_FILE, IDC_PROGRESS_BAR},
      winui::wide(wait_for_run_text), winui::current_module());
  if (dialog_->create_modeless(owner_, false) != nullptr) return true;
  // A dialog that failed to open is dropped, so window() then gives null and cancelled() gives
  // false.
  dialog_.reset();
  return false;
}

platform::WindowHandle ProgressView::window() { return dialog_ ? dialog_->handle() : nullptr; }

void ProgressView::show(int count) {
  ShowWindow(dialog_->handle(), SW_SHOW);
  dialog_->set_range(count);
}

void ProgressView::progress(const std::wstring& text, const std::wstring& path) {
  dialog_->set_progress(text, path);
  dialog_->step();
}

void ProgressView::pump() { winui::pump_messages(); }

void ProgressView::wait(const std::function<bool()>& done) { winui::pump_until(done); }

bool ProgressView::cancelled() { return dialog_ && dialog_->cancelled(); }

// A second call does nothing, so the destructor can follow a run that has already closed its
// dialog.
void ProgressView::destroy() {
  if (!dialog_) return;
  ShowWindow(dialog_->handle(), SW_HIDE);
  dialog_->destroy();
  dialog_.reset();
}

}  // namespace contextmenu
