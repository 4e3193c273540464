/*
 * Polls for a carrier on a timer and turns the first success into an OK command, so a found
 * carrier and a click on OK both close the dialog through on_command.
 */
#include "common/attach_tm.h"

#include <utility>

namespace common {

CAttachTM::CAttachTM(const AttachTmForm& form, TabletPoll poll, std::wstring prompt)
    : form_(form), poll_(std::move(poll)), prompt_(std::move(prompt)) {}

void CAttachTM::on_init(DialogView& view) {
  if (!prompt_.empty()) view.set_text(form_.prompt_control, prompt_);
  view.start_timer(poll_timer, poll_period_ms);
}

void CAttachTM::on_timer(DialogView& view, int timer) {
  if (timer != poll_timer || !poll_.get_tm_number) return;
  // A zero context means there is nothing open to ask, unless the form allows polling without one.
  if (poll_.context == 0 && !form_.polls_without_context) return;
  unsigned char number[20];
  int length = sizeof number;
  // Only the zero return matters; the number read is dropped.
  if (poll_.get_tm_number(poll_.context, number, &length) == 0) view.post_command(id_ok);
}

void CAttachTM::on_command(DialogView& view, int control, Notice notice) {
  if (notice != Notice::clicked) return;
  if (control == id_ok || (control == id_cancel && form_.cancel_kills_timer)) view.kill_timer(poll_timer);
  if (control == id_ok || control == id_cancel) view.end(control);
}

}  // namespace common
