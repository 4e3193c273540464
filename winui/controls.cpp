/*
 * Turns calls on dialog controls into window messages. The wrappers hold window handles but no
 * copy of the contents, so a read asks the control for what it shows at that moment. List boxes
 * and combo boxes share one class, which picks its messages by the window class found at
 * construction. Sorting a list view goes through a callback that reads the cells back through the
 * same wrapper.
 */
#include "winui/controls.h"

#include <cwchar>

#include "common/whole_number.h"
#include "winui/module.h"

namespace winui {

std::wstring Control::text() const { return window_text(window_); }

std::optional<int> Edit::integer() const { return common::whole_number(text()); }

// The result counts from the first identifier: with first_ 1001 and button 1003 checked it is 2.
int RadioGroup::selected() const {
  for (int id = first_; id <= last_; ++id)
    if (IsDlgButtonChecked(dialog_, id) == BST_CHECKED) return id - first_;
  return -1;
}

namespace {

// The whole class name has to match, in any letter case. If the name can't be read, the buffer
// stays empty and the window is treated as a list box.
bool is_combo_window(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return _wcsicmp(name, L"ComboBox") == 0;
}

}  // namespace

ItemList::ItemList(HWND dialog, int id) : ItemList(GetDlgItem(dialog, id)) {}

// The kind is settled once here, and every later message choice relies on it.
ItemList::ItemList(HWND window) : Control(window), combo_(is_combo_window(window)) {}

int ItemList::add(const std::wstring& text) const {
  return static_cast<int>(send(combo_ ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int ItemList::count() const { return static_cast<int>(send(combo_ ? CB_GETCOUNT : LB_GETCOUNT)); }

std::wstring ItemList::item(int index) const {
  const LRESULT length = send(combo_ ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index);
  // Both kinds answer a bad index with -1, which must not reach the size calculation below.
  if (length < 0) return std::wstring();
  // The control also writes a terminating zero, which the reported length leaves out: "abc" needs
  // 4 places and is cut back to 3 afterwards.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = send(combo_ ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

int ItemList::selection() const {
  const LRESULT selected = send(combo_ ? CB_GETCURSEL : LB_GETCURSEL);
  return selected < 0 ? -1 : static_cast<int>(selected);
}

// Columns count from 0, so the present count is the index just past the last one.
void ListView::add_column(const std::wstring& title, int width) const { insert_column(column_count(), title, width); }

int ListView::column_count() const { return Header_GetItemCount(ListView_GetHeader(window_)); }

void ListView::insert_column(int index, const std::wstring& title, int width) const {
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  // The structure wants a non-const pointer, though inserting only reads the text.
  column.pszText = const_cast<wchar_t*>(title.c_str());
  column.cx = width;
  column.iSubItem = index;
  send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

int ListView::insert_row(int index, const std::wstring& text) const {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return static_cast<int>(send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int ListView::add_row(const std::vector<std::wstring>& cells, bool at_top, LPARAM data) const {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at_top ? 0 : row_count();
  item.pszText = const_cast<wchar_t*>(cells.empty() ? L"" : cells[0].c_str());
  item.lParam = data;
  // The control's answer is used from here on, not the requested index, since a self-sorting list
  // may place the row elsewhere. It is -1 on failure, and then the loop writes no cells.
  const int row = static_cast<int>(send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // Starts at 1 because cell 0 went in with the row itself.
  for (std::size_t column = 1; row >= 0 && column < cells.size(); ++column)
    set_cell(row, static_cast<int>(column), cells[column]);
  return row;
}

void ListView::set_cell(int row, int column, const std::wstring& text) const {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  send(LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

std::wstring ListView::cell(int row, int column) const {
  // Room for 1023 characters and the terminating zero; longer text comes back cut.
  std::wstring text(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = &text[0];
  item.cchTextMax = static_cast<int>(text.size());
  const LRESULT got = send(LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

void ListView::select(int row) const {
  LVITEMW item{};
  // The mask names the bits to change. Where several rows may be selected, the others keep their
  // selection.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  send(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

std::vector<int> ListView::selected_rows() const {
  std::vector<int> rows;
  // Each search begins after the given row, so -1 lets row 0 be found. With rows 1 and 4 selected,
  // row runs -1, 1, 4 and then -1, which ends the loop.
  for (int row = -1; (row = static_cast<int>(send(LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0;)
    rows.push_back(row);
  return rows;
}

LPARAM ListView::row_data(int row) const {
  // Zeroed first, so a row that can't be read gives 0.
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}

namespace {

struct SortOrder {
  const ListView* list;
  int column;
  bool ascending;
};

int CALLBACK compare_rows(LPARAM first, LPARAM second, LPARAM order_address) {
  const SortOrder& order = *reinterpret_cast<SortOrder*>(order_address);
  // CompareStringW answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL, which is
  // 2, gives the -1, 0 or 1 a sort callback needs.
  const int by_text = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                                     order.list->cell(static_cast<int>(first), order.column).c_str(), -1,
                                     order.list->cell(static_cast<int>(second), order.column).c_str(), -1) -
                      CSTR_EQUAL;
  return order.ascending ? by_text : -by_text;
}

}  // namespace

void ListView::sort_by_column(int column, bool ascending) const {
  // A local is enough, as SendMessageW returns only when the sort is over.
  SortOrder order{this, column, ascending};
  // LVM_SORTITEMSEX hands the rows' indices, so cells can be read.
  send(LVM_SORTITEMSEX, reinterpret_cast<WPARAM>(&order), reinterpret_cast<LPARAM>(&compare_rows));
}

LRESULT custom_draw_row(NMHDR* header, COLORREF (*colour_of)(LPARAM row_data)) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without this answer the control would not send the per-row stage handled below.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      // The colour is chosen from the row's own data, not its index, so it follows the row through
      // sorts.
      draw->clrText = colour_of(draw->nmcd.lItemlParam);
      // Makes the control take up the colour just set.
      return CDRF_NEWFONT;
    default:
      return CDRF_DODEFAULT;
  }
}

}  // namespace winui
