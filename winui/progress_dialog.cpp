/*
 * Shows the progress of work done on other threads. Workers hand over texts as heap copies in
 * posted messages, which on_message shows and frees on the dialog's thread. Cancel only raises an
 * atomic flag; the working loop has to poll cancelled() and stop by itself.
 */
#include "winui/progress_dialog.h"

#include <memory>
#include <utility>

#include "winui/controls.h"

namespace winui {
namespace {

// Its lparam is taken for a std::wstring pointer and deleted, so a subclass must not send this
// number with anything else.
constexpr UINT worker_report = WM_APP + 1;

}  // namespace

ProgressDialog::ProgressDialog(int template_id, ProgressControls controls, std::wstring cancelling_text,
                               HINSTANCE module)
    : Dialog(template_id, module), controls_(controls), cancelling_text_(std::move(cancelling_text)) {}

bool ProgressDialog::on_init() {
  Control(handle(), controls_.text).set_text(L"");
  return true;
}

void ProgressDialog::set_range(int count) {
  const ProgressBar bar(handle(), controls_.bar);
  bar.set_range(0, count);
  // One step() is one unit: after set_range(3), three steps fill the bar.
  bar.send(PBM_SETSTEP, 1);
  bar.set_position(0);
}

void ProgressDialog::set_progress(const std::wstring& text, const std::wstring& item) {
  Control(handle(), controls_.text).set_text(text);
  Control(handle(), controls_.item).set_text(item);
}

void ProgressDialog::step() { ProgressBar(handle(), controls_.bar).send(PBM_STEPIT); }

int ProgressDialog::position() const { return ProgressBar(handle(), controls_.bar).position(); }

void ProgressDialog::report_from_worker(const std::wstring& text) {
  // The text travels with the message; the dialog frees it.
  auto* copy = new std::wstring(text);
  // A failed post leaves the copy with the sender, since on_message will not see it.
  if (!PostMessageW(handle(), worker_report, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
}

void ProgressDialog::on_command(int control, int code, HWND) {
  if (control != IDCANCEL || code != BN_CLICKED) return;
  Control(handle(), IDCANCEL).enable(false);
  Control(handle(), controls_.text).set_text(cancelling_text_);
  cancelled_ = true;
}

bool ProgressDialog::on_message(UINT message, WPARAM, LPARAM lparam, LRESULT& result) {
  if (message != worker_report) return false;
  // Takes the copy over, so it is freed on return.
  std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lparam));
  Control(handle(), controls_.text).set_text(*text);
  result = 0;
  return true;
}

}  // namespace winui
