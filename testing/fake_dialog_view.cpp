#include "testing/fake_dialog_view.h"

namespace testing_support {

void FakeDialogView::run(common::DialogBehaviour& behaviour) {
  behaviour_ = &behaviour;
  behaviour.on_init(*this);
  deliver_posted();
}

void FakeDialogView::deliver_posted() {
  while (!posted_.empty() && !ended()) {
    const int control = posted_.front();
    posted_.pop_front();
    behaviour_->on_command(*this, control, common::Notice::clicked);
  }
}

void FakeDialogView::advance(unsigned ms) {
  const unsigned until = now_ms + ms;
  while (!ended()) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    now_ms = next->second.due;
    next->second.due += next->second.period;
    behaviour_->on_timer(*this, next->first);
    deliver_posted();
  }
  if (!ended()) now_ms = until;
}

void FakeDialogView::notify(int control, common::Notice notice) {
  if (ended() || behaviour_ == nullptr) return;
  behaviour_->on_command(*this, control, notice);
  deliver_posted();
}

void FakeDialogView::choose(int control, int index) {
  select(control, index);
  notify(control, common::Notice::selection_changed);
}

void FakeDialogView::type(int control, const std::wstring& typed) {
  Control& typed_into = controls[control];
  // An edit with a limit takes no more, as the window's does.
  typed_into.text = typed_into.limit > 0 ? typed.substr(0, static_cast<std::size_t>(typed_into.limit)) : typed;
  typed_into.selection = -1;
  notify(control, common::Notice::text_changed);
}

void FakeDialogView::clear_items(int control) {
  controls[control].items.clear();
  controls[control].selection = -1;
  controls[control].text.clear();
}

int FakeDialogView::add_item(int control, const std::wstring& item) {
  controls[control].items.push_back(item);
  return static_cast<int>(controls[control].items.size()) - 1;
}

std::wstring FakeDialogView::item_text(int control, int index) {
  const Control& c = controls[control];
  return index >= 0 && static_cast<std::size_t>(index) < c.items.size() ? c.items[index] : std::wstring();
}

void FakeDialogView::select(int control, int index) {
  Control& c = controls[control];
  const bool valid = index >= 0 && static_cast<std::size_t>(index) < c.items.size();
  c.selection = valid ? index : -1;
  // A combo's window text follows its selection.
  if (valid) c.text = c.items[index];
}

void FakeDialogView::start_timer(int timer, unsigned period_ms) { timers_[timer] = Timer{period_ms, now_ms + period_ms}; }

void FakeDialogView::end(int value) {
  if (ended()) return;
  result = value;
  ended_at_ms = now_ms;
}

int FakeDialogView::message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                                platform::MessageButtons buttons) {
  boxes.push_back(Box{text, caption, icon, buttons});
  if (on_box) on_box(text);
  if (!box_answers.empty()) {
    const int answer = box_answers.front();
    box_answers.pop_front();
    return answer;
  }
  return buttons == platform::MessageButtons::yes_no || buttons == platform::MessageButtons::yes_no_cancel
             ? common::id_yes
             : common::id_ok;
}

bool FakeDialogView::start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  programs.push_back(Launch{program, arguments});
  return launch_succeeds;
}

bool FakeDialogView::shell_open(const std::wstring& folder, const std::wstring& file) {
  opened.push_back(Opened{folder, file});
  return launch_succeeds;
}

}  // namespace testing_support
