/*
 * Stands in for a window by holding its controls in a map and feeding events to a dialog behaviour
 * on the calling thread. A test starts with run(), then acts as the user or moves the clock; each
 * such event changes the state first, calls the behaviour, and then drains the commands it posted.
 * Real time plays no part: timers fire only inside advance(). Once a result is set, no more events
 * are delivered, though the state can still be read and changed. A control comes into being with
 * default values when it is first named.
 */
#include "testing/fake_dialog_view.h"

#include <algorithm>

namespace testing_support {

void FakeDialogView::run(common::DialogBehaviour& behaviour) {
  // The behaviour is kept by pointer for the later events, so it has to outlive them. Commands
  // posted during on_init wait until it has returned.
  behaviour_ = &behaviour;
  behaviour.on_init(*this);
  deliver_posted();
}

void FakeDialogView::deliver_posted() {
  while (!posted_.empty() && !ended()) {
    const int control = posted_.front();
    // The command leaves the queue before its handler runs, so the handler may post more; those
    // join the end and are handled in this same loop. If a handler ends the dialog, the rest stay
    // undelivered.
    posted_.pop_front();
    behaviour_->on_command(*this, control, common::Notice::clicked);
  }
}

// With timers of 100 and 250 ms both started at 0, advance(300) fires them at 100, 200, 250 and
// 300, and now_ms shows each of those moments to the handler.
void FakeDialogView::advance(unsigned ms) {
  const unsigned until = now_ms + ms;
  while (!ended()) {
    // The search starts afresh each round because a handler may start or kill timers. Of two due
    // at the same moment the lower identifier goes first, as the map is in order and the
    // comparison is strict.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    now_ms = next->second.due;
    // The next due time is set before the handler runs: the handler may kill this timer, which
    // leaves the iterator unusable, or restart it, which must not be overwritten.
    next->second.due += next->second.period;
    behaviour_->on_timer(*this, next->first);
    deliver_posted();
  }
  // If a handler ended the dialog, the clock stays at that moment instead of jumping to the end of
  // the interval.
  if (!ended()) now_ms = until;
}

void FakeDialogView::notify(int control, common::Notice notice) {
  // Events before run() or after the end are dropped, but choose(), type() and choose_row() have
  // by then already changed the control.
  if (ended() || behaviour_ == nullptr) return;
  behaviour_->on_command(*this, control, notice);
  deliver_posted();
}

void FakeDialogView::choose(int control, int index) {
  // The selection is in place before the notice, so the handler reads the new one. An index
  // outside the list clears the selection and still sends the notice.
  select(control, index);
  notify(control, common::Notice::selection_changed);
}

void FakeDialogView::type(int control, const std::wstring& typed) {
  Control& typed_into = controls[control];
  // An edit with a limit takes no more, as the window's does.
  typed_into.text = typed_into.limit > 0 ? typed.substr(0, static_cast<std::size_t>(typed_into.limit)) : typed;
  // Typed text no longer stands for a list item, even if it equals one.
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

// Sends no notice, so a behaviour may call it without setting off its own handler. An invalid
// index drops the selection but leaves the text as it was.
void FakeDialogView::select(int control, int index) {
  Control& c = controls[control];
  const bool valid = index >= 0 && static_cast<std::size_t>(index) < c.items.size();
  c.selection = valid ? index : -1;
  // A combo's window text follows its selection.
  if (valid) c.text = c.items[index];
}

// Starting a running timer again replaces its period and counts from now. The period has to be
// above 0, since advance() relies on the due time moving on.
void FakeDialogView::start_timer(int timer, unsigned period_ms) { timers_[timer] = Timer{period_ms, now_ms + period_ms}; }

void FakeDialogView::end(int value) {
  // The first end decides the result and its time; later calls change nothing.
  if (ended()) return;
  result = value;
  ended_at_ms = now_ms;
}

int FakeDialogView::message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                                platform::MessageButtons buttons) {
  boxes.push_back(Box{text, caption, icon, buttons});
  // The hook runs before the answer is picked, so it may still queue one in box_answers for this
  // very box.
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
  // The attempt is recorded even when launch_succeeds makes it fail.
  programs.push_back(Launch{program, arguments});
  return launch_succeeds;
}

bool FakeDialogView::shell_open(const std::wstring& folder, const std::wstring& file) {
  opened.push_back(Opened{folder, file});
  return launch_succeeds;
}

void FakeDialogView::choose_row(int control, int row) {
  Control& list = controls[control];
  list.selected_row = row >= 0 && static_cast<std::size_t>(row) < list.rows.size() ? row : -1;
  notify(control, common::Notice::selection_changed);
}

std::vector<std::wstring> FakeDialogView::row_texts(int control) {
  std::vector<std::wstring> out;
  for (const std::vector<std::wstring>& row : controls[control].rows) {
    std::wstring joined;
    for (std::size_t i = 0; i < row.size(); ++i) joined += (i == 0 ? L"" : L"|") + row[i];
    out.push_back(joined);
  }
  return out;
}

// As a list view: an index past the end appends; a column removed takes
// its cells with it.
void FakeDialogView::insert_column(int control, int index, const std::wstring& title, int width) {
  std::vector<Control::Column>& columns = controls[control].columns;
  // The index is clamped to the list: with three columns, -1 inserts at 0 and 9 at 3.
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), columns.size());
  columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), Control::Column{title, width});
}

void FakeDialogView::delete_column(int control, int index) {
  Control& list = controls[control];
  if (index < 0 || static_cast<std::size_t>(index) >= list.columns.size()) return;
  list.columns.erase(list.columns.begin() + index);
  // Rows hold only the cells set so far and may be shorter than the column list, so each is
  // checked before a cell is erased.
  for (std::vector<std::wstring>& row : list.rows)
    if (static_cast<std::size_t>(index) < row.size()) row.erase(row.begin() + index);
}

int FakeDialogView::insert_row(int control, int index, const std::wstring& text) {
  Control& list = controls[control];
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(index, 0)), list.rows.size());
  list.rows.insert(list.rows.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::wstring>{text});
  // The selection stays with its row: with row 2 selected, an insertion at 1 makes it 3. No
  // selection, -1, is below every position and stays.
  if (list.selected_row >= static_cast<int>(at)) ++list.selected_row;
  return static_cast<int>(at);
}

void FakeDialogView::set_cell(int control, int row, int column, const std::wstring& text) {
  Control& list = controls[control];
  if (row < 0 || static_cast<std::size_t>(row) >= list.rows.size() || column < 0) return;
  std::vector<std::wstring>& cells = list.rows[static_cast<std::size_t>(row)];
  // A row grows as needed: setting column 3 of a one-cell row leaves cells 1 and 2 empty.
  if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
  cells[static_cast<std::size_t>(column)] = text;
}

std::wstring FakeDialogView::cell(int control, int row, int column) {
  const Control& list = controls[control];
  if (row < 0 || static_cast<std::size_t>(row) >= list.rows.size() || column < 0) return {};
  const std::vector<std::wstring>& cells = list.rows[static_cast<std::size_t>(row)];
  return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::wstring();
}

void FakeDialogView::delete_row(int control, int row) {
  Control& list = controls[control];
  if (row < 0 || static_cast<std::size_t>(row) >= list.rows.size()) return;
  list.rows.erase(list.rows.begin() + row);
  // Deleting the selected row clears the selection; deleting one above it moves the index up, from
  // 3 to 2. No notice is sent.
  if (list.selected_row == row)
    list.selected_row = -1;
  else if (list.selected_row > row)
    --list.selected_row;
}

void FakeDialogView::delete_rows(int control) {
  controls[control].rows.clear();
  controls[control].selected_row = -1;
}

}  // namespace testing_support
