// A dialog view for tests of dialogs' behaviour: it keeps each control's
// state, records boxes, launches and cursor changes, and runs timers and
// posted commands on a virtual clock.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/dialog_view.h"

namespace testing_support {

class FakeDialogView : public common::DialogView {
 public:
  struct Control {
    std::wstring text;
    std::vector<std::wstring> items;
    int selection = -1;
    bool checked = false;
    bool enabled = true;
    bool shown = true;
    int limit = 0;  // 0: none set
    // A report list's columns and rows (each row its cells).
    struct Column {
      std::wstring title;
      int width = 0;
    };
    std::vector<Column> columns;
    std::vector<std::vector<std::wstring>> rows;
    int selected_row = -1;
  };
  struct Box {
    std::wstring text;
    std::wstring caption;
    platform::MessageIcon icon;
    platform::MessageButtons buttons;
  };
  struct Launch {
    std::wstring program;
    std::vector<std::wstring> arguments;
  };
  struct Opened {
    std::wstring folder;
    std::wstring file;
  };

  // Runs the behaviour's initialisation; the events below then go to it
  // until the dialog ends.
  void run(common::DialogBehaviour& behaviour);
  // Moves the clock on, firing due timers in order (posted commands are
  // handled after each handler, as a message queue does); stops at the end.
  void advance(unsigned ms);
  void click(int control) { notify(control, common::Notice::clicked); }
  void notify(int control, common::Notice notice);
  // The user selects an item (with its selection-change notice) or types.
  void choose(int control, int index);
  void type(int control, const std::wstring& text);
  // The user selects a row of a report list (its change notice follows).
  void choose_row(int control, int row);
  // The first cells of a list's rows, top-down; each row's cells joined by '|'.
  std::vector<std::wstring> row_texts(int control);

  bool ended() const { return result.has_value(); }
  bool timer_running(int timer) const { return timers_.count(timer) != 0; }

  std::map<int, Control> controls;
  std::wstring caption;
  int focused = 0;
  std::optional<int> result;
  unsigned now_ms = 0;
  unsigned ended_at_ms = 0;
  std::vector<Box> boxes;
  std::deque<int> box_answers;  // answers in turn; then each box's first button
  // Called with each box's text before it is answered (the world may change).
  std::function<void(const std::wstring&)> on_box;
  std::vector<Launch> programs;
  std::vector<Opened> opened;
  std::vector<bool> cursor_changes;  // each set_wait_cursor call
  std::optional<std::wstring> picked_file, picked_folder;
  bool launch_succeeds = true;
  bool modified = false;  // a page's set_modified

  // common::DialogView
  std::wstring text(int control) override { return controls[control].text; }
  void set_text(int control, const std::wstring& text) override { controls[control].text = text; }
  void set_caption(const std::wstring& text) override { caption = text; }
  void limit_text(int control, int characters) override { controls[control].limit = characters; }
  void focus(int control) override { focused = control; }
  void clear_items(int control) override;
  int add_item(int control, const std::wstring& text) override;
  int item_count(int control) override { return static_cast<int>(controls[control].items.size()); }
  std::wstring item_text(int control, int index) override;
  int selection(int control) override { return controls[control].selection; }
  void select(int control, int index) override;
  bool checked(int control) override { return controls[control].checked; }
  void set_checked(int control, bool on) override { controls[control].checked = on; }
  void enable(int control, bool on) override { controls[control].enabled = on; }
  void show(int control, bool on) override { controls[control].shown = on; }
  void start_timer(int timer, unsigned period_ms) override;
  void kill_timer(int timer) override { timers_.erase(timer); }
  void end(int value) override;
  void post_command(int control) override { posted_.push_back(control); }
  int message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                  platform::MessageButtons buttons) override;
  std::optional<std::wstring> pick_open_file(const std::wstring&) override { return picked_file; }
  std::optional<std::wstring> pick_folder(const std::wstring&) override { return picked_folder; }
  void set_wait_cursor(bool on) override { cursor_changes.push_back(on); }
  int column_count(int control) override { return static_cast<int>(controls[control].columns.size()); }
  void insert_column(int control, int index, const std::wstring& title, int width) override;
  void delete_column(int control, int index) override;
  int insert_row(int control, int index, const std::wstring& text) override;
  void set_cell(int control, int row, int column, const std::wstring& text) override;
  std::wstring cell(int control, int row, int column) override;
  int row_count(int control) override { return static_cast<int>(controls[control].rows.size()); }
  void delete_row(int control, int row) override;
  void delete_rows(int control) override;
  int selected_row(int control) override { return controls[control].selected_row; }
  void set_modified(bool on) override { modified = on; }
  bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) override;
  bool shell_open(const std::wstring& folder, const std::wstring& file) override;

 private:
  struct Timer {
    unsigned period;
    unsigned due;
  };
  void deliver_posted();

  common::DialogBehaviour* behaviour_ = nullptr;
  std::map<int, Timer> timers_;
  std::deque<int> posted_;
};

}  // namespace testing_support
