// Thin wrappers over a dialog's controls, found by their fixed identifiers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

namespace winui {

class Control {
 public:
  Control() = default;
  Control(HWND dialog, int id) : window_(GetDlgItem(dialog, id)) {}
  explicit Control(HWND window) : window_(window) {}
  HWND handle() const { return window_; }
  std::wstring text() const;
  void set_text(const std::wstring& text) const { SetWindowTextW(window_, text.c_str()); }
  void enable(bool on) const { EnableWindow(window_, on); }
  void show(bool on) const { ShowWindow(window_, on ? SW_SHOW : SW_HIDE); }
  bool enabled() const { return IsWindowEnabled(window_) != 0; }
  bool visible() const { return IsWindowVisible(window_) != 0; }
  LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return SendMessageW(window_, message, wparam, lparam);
  }

 protected:
  HWND window_ = nullptr;
};

// Static texts, icons and bitmaps.
class Static : public Control {
 public:
  using Control::Control;
  void set_icon(HICON icon) const { send(STM_SETICON, reinterpret_cast<WPARAM>(icon)); }
  void set_bitmap(HBITMAP bitmap) const { send(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)); }
};

class Edit : public Control {
 public:
  using Control::Control;
  void limit(int characters) const { send(EM_LIMITTEXT, characters); }
  void set_read_only(bool on) const { send(EM_SETREADONLY, on); }
  bool read_only() const { return (GetWindowLongW(window_, GWL_STYLE) & ES_READONLY) != 0; }
  // The whole text as a whole number; nothing when it is not one.
  std::optional<int> integer() const;
  void set_integer(int value) const { set_text(std::to_wstring(value)); }
};

// Push buttons, check boxes and radio buttons.
class Button : public Control {
 public:
  using Control::Control;
  bool checked() const { return send(BM_GETCHECK) == BST_CHECKED; }
  void set_checked(bool on) const { send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
};

// Radio buttons with consecutive identifiers: the index of the one on.
class RadioGroup {
 public:
  RadioGroup(HWND dialog, int first, int last) : dialog_(dialog), first_(first), last_(last) {}
  int selected() const;  // -1 when none
  void select(int index) const { CheckRadioButton(dialog_, first_, last_, first_ + index); }

 private:
  HWND dialog_;
  int first_, last_;
};

// List boxes and combo boxes: the same items, their own messages.
class ItemList : public Control {
 public:
  ItemList() = default;
  ItemList(HWND dialog, int id);
  explicit ItemList(HWND window);
  bool is_combo() const { return combo_; }
  void clear() const { send(combo_ ? CB_RESETCONTENT : LB_RESETCONTENT); }
  int add(const std::wstring& text) const;
  int count() const;
  std::wstring item(int index) const;
  int selection() const;
  void select(int index) const { send(combo_ ? CB_SETCURSEL : LB_SETCURSEL, index); }
  void set_data(int index, LPARAM data) const { send(combo_ ? CB_SETITEMDATA : LB_SETITEMDATA, index, data); }
  LPARAM data(int index) const { return send(combo_ ? CB_GETITEMDATA : LB_GETITEMDATA, index); }

 private:
  bool combo_ = false;
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  void set_range(int low, int high) const { send(PBM_SETRANGE32, low, high); }
  void set_position(int position) const { send(PBM_SETPOS, position); }
  int position() const { return static_cast<int>(send(PBM_GETPOS)); }
};

// An up-down control with its buddy edit.
class UpDown : public Control {
 public:
  using Control::Control;
  void set_buddy(HWND buddy) const { send(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy)); }
  void set_range(int low, int high) const { send(UDM_SETRANGE32, low, high); }
  void set_position(int position) const { send(UDM_SETPOS32, 0, position); }
  int position() const { return static_cast<int>(send(UDM_GETPOS32)); }
};

// A report list view: columns, rows, selection, sort and row colours.
class ListView : public Control {
 public:
  using Control::Control;
  void add_column(const std::wstring& title, int width) const;
  void clear_columns() const {
    while (send(LVM_DELETECOLUMN, 0) != 0) {
    }
  }
  int column_count() const;
  void insert_column(int index, const std::wstring& title, int width) const;
  void delete_column(int index) const { send(LVM_DELETECOLUMN, static_cast<WPARAM>(index)); }
  // A row at `index` (past the end: the bottom) with its first cell; its index.
  int insert_row(int index, const std::wstring& text) const;
  void delete_row(int row) const { send(LVM_DELETEITEM, static_cast<WPARAM>(row)); }
  // A row at the top (index 0) or the bottom; its cells' texts; the row's
  // index. `data` stays with the row through sorts.
  int add_row(const std::vector<std::wstring>& cells, bool at_top, LPARAM data = 0) const;
  void set_cell(int row, int column, const std::wstring& text) const;
  std::wstring cell(int row, int column) const;
  int row_count() const { return static_cast<int>(send(LVM_GETITEMCOUNT)); }
  void clear() const { send(LVM_DELETEALLITEMS); }
  int selection() const { return static_cast<int>(send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }
  void select(int row) const;
  // Every selected row, in list order.
  std::vector<int> selected_rows() const;
  LPARAM row_data(int row) const;
  // Rows ordered by a column's texts (compared as the user sees them).
  void sort_by_column(int column, bool ascending) const;
  void full_row_select() const { send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT); }
};

// The colour of a row: the dialog answers NM_CUSTOMDRAW from a list view
// with this, given the row's text colour.
LRESULT custom_draw_row(NMHDR* header, COLORREF (*colour_of)(LPARAM row_data));

}  // namespace winui
