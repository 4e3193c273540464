// What a dialog's behaviour sees of its window: texts, items, selection,
// state of controls, timers, its end, posted commands, message boxes,
// pickers, the wait cursor and the launcher. The Win32 dialogs implement it
// over their controls (winui/); tests use a recording fake with a virtual
// clock. Texts are wide; controls are named by their fixed identifiers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace common {

// The dialog's own buttons (the Windows IDOK... values).
enum : int { id_ok = 1, id_cancel = 2, id_yes = 6, id_no = 7 };

// What a control tells its dialog.
enum class Notice { clicked, selection_changed, double_clicked, text_changed };

class DialogView {
 public:
  virtual ~DialogView() = default;

  virtual std::wstring text(int control) = 0;
  virtual void set_text(int control, const std::wstring& text) = 0;
  // The dialog's own caption.
  virtual void set_caption(const std::wstring& text) = 0;
  // The most characters an edit takes.
  virtual void limit_text(int control, int characters) = 0;
  virtual void focus(int control) = 0;

  // Items of a list box or a combo box.
  virtual void clear_items(int control) = 0;
  virtual int add_item(int control, const std::wstring& text) = 0;  // index of the new item
  virtual int item_count(int control) = 0;
  virtual std::wstring item_text(int control, int index) = 0;
  virtual int selection(int control) = 0;  // -1 when none
  virtual void select(int control, int index) = 0;

  virtual bool checked(int control) = 0;
  virtual void set_checked(int control, bool on) = 0;
  virtual void enable(int control, bool on) = 0;
  virtual void show(int control, bool on) = 0;

  // Timers call the behaviour's on_timer with their identifier.
  virtual void start_timer(int timer, unsigned period_ms) = 0;
  virtual void kill_timer(int timer) = 0;

  // Ends a modal run with the result.
  virtual void end(int result) = 0;
  // Queues a click of a control (WM_COMMAND) for the dialog itself.
  virtual void post_command(int control) = 0;

  virtual int message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                          platform::MessageButtons buttons = platform::MessageButtons::ok) = 0;
  // File-open and folder pickers; nothing when the user cancels.
  virtual std::optional<std::wstring> pick_open_file(const std::wstring& filter) = 0;
  virtual std::optional<std::wstring> pick_folder(const std::wstring& title) = 0;

  virtual void set_wait_cursor(bool on) = 0;

  // A report list (list view): its columns, rows inserted at an index with
  // their first cell, the other cells, rows removed, the selected row.
  virtual int column_count(int control) = 0;
  virtual void insert_column(int control, int index, const std::wstring& title, int width) = 0;
  virtual void delete_column(int control, int index) = 0;
  virtual int insert_row(int control, int index, const std::wstring& text) = 0;  // the row's index
  virtual void set_cell(int control, int row, int column, const std::wstring& text) = 0;
  virtual std::wstring cell(int control, int row, int column) = 0;
  virtual int row_count(int control) = 0;
  virtual void delete_row(int control, int row) = 0;
  virtual void delete_rows(int control) = 0;
  virtual int selected_row(int control) = 0;  // -1 when none

  // A property page tells its sheet that it has changes (Apply becomes
  // live); other windows have no sheet.
  virtual void set_modified(bool) {}

  // The window that owns boxes shown outside the view; null in tests.
  virtual platform::WindowHandle window() { return nullptr; }

  // The launcher: programs with argument lists, documents with "open".
  virtual bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) = 0;
  virtual bool shell_open(const std::wstring& folder, const std::wstring& file) = 0;
};

// A dialog's behaviour: handlers of its window's events. OK and Cancel end
// the run with their identifiers unless a dialog does otherwise.
class DialogBehaviour {
 public:
  virtual ~DialogBehaviour() = default;
  virtual void on_init(DialogView&) {}
  virtual void on_command(DialogView& view, int control, Notice notice) {
    if (notice == Notice::clicked && (control == id_ok || control == id_cancel)) view.end(control);
  }
  virtual void on_timer(DialogView&, int) {}
};

// A property page's behaviour: the sheet's Apply (or OK) asks it; false
// keeps the sheet open.
class PageBehaviour : public DialogBehaviour {
 public:
  virtual bool on_apply(DialogView&) { return true; }
};

// The wait cursor for the life of a scope; the previous cursor comes back.
class WaitCursor {
 public:
  explicit WaitCursor(DialogView& view) : view_(view) { view_.set_wait_cursor(true); }
  ~WaitCursor() { view_.set_wait_cursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  DialogView& view_;
};

}  // namespace common
