// What a portable behaviour sees of a window of ours (a dialog or a
// property page): its controls by their identifiers, boxes, pickers, the
// wait cursor and the launcher. The window's own kind supplies its timers,
// its end and posted clicks.
#pragma once

#include <windows.h>

#include "common/dialog_view.h"

namespace winui {

class WindowView : public common::DialogView {
 public:
  std::wstring text(int control) override;
  void set_text(int control, const std::wstring& text) override;
  void set_caption(const std::wstring& text) override;
  void limit_text(int control, int characters) override;
  void focus(int control) override;
  void clear_items(int control) override;
  int add_item(int control, const std::wstring& text) override;
  int item_count(int control) override;
  std::wstring item_text(int control, int index) override;
  int selection(int control) override;
  void select(int control, int index) override;
  bool checked(int control) override;
  void set_checked(int control, bool on) override;
  void enable(int control, bool on) override;
  void show(int control, bool on) override;
  int message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                  platform::MessageButtons buttons) override;
  std::optional<std::wstring> pick_open_file(const std::wstring& filter) override;
  std::optional<std::wstring> pick_folder(const std::wstring& title) override;
  void set_wait_cursor(bool on) override;
  int column_count(int control) override;
  void insert_column(int control, int index, const std::wstring& title, int width) override;
  void delete_column(int control, int index) override;
  int insert_row(int control, int index, const std::wstring& text) override;
  void set_cell(int control, int row, int column, const std::wstring& text) override;
  std::wstring cell(int control, int row, int column) override;
  int row_count(int control) override;
  void delete_row(int control, int row) override;
  void delete_rows(int control) override;
  int selected_row(int control) override;
  platform::WindowHandle window() override { return view_window(); }
  bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) override;
  bool shell_open(const std::wstring& folder, const std::wstring& file) override;

 protected:
  virtual HWND view_window() const = 0;
  // A WM_COMMAND handed to the behaviour: a button's click or a list's or
  // edit's own notices, nothing else.
  void forward_command(common::DialogBehaviour& behaviour, int control, int code, HWND from);
  // A list view's row becoming selected, handed to the behaviour as a
  // selection change; false for every other notice.
  bool forward_notify(common::DialogBehaviour& behaviour, const NMHDR* header);

 private:
  HCURSOR previous_cursor_ = nullptr;
};

}  // namespace winui
