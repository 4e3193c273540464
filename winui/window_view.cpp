/*
 * Connects a portable dialog behaviour to real Win32 controls, in both directions. Going in,
 * forward_command and forward_notify reduce raw window messages to a control identifier and a
 * common::Notice, and pass the view itself along so the behaviour can call back. Going out, the
 * other methods look the control up under view_window() on each call and hand the work to a
 * short-lived wrapper, a picker or the launcher. No control handles are kept; the one piece of
 * state here is the cursor saved by set_wait_cursor.
 */
#include "winui/window_view.h"

#include "platform/launcher.h"
#include "winui/controls.h"
#include "winui/pickers.h"

namespace winui {
namespace {

// The same number means different things to different controls, so the kind must be settled first:
// 5 is CBN_EDITCHANGE from a combo box but BN_DOUBLECLICKED from a button.
common::Notice notice_of(int code, bool is_list_or_combo) {
  if (is_list_or_combo) {
    // LBN_SELCHANGE and CBN_SELCHANGE are both 1; LBN_DBLCLK and CBN_DBLCLK 2.
    if (code == LBN_SELCHANGE) return common::Notice::selection_changed;
    if (code == LBN_DBLCLK) return common::Notice::double_clicked;
    if (code == CBN_EDITCHANGE) return common::Notice::text_changed;
    return common::Notice::clicked;
  }
  if (code == EN_CHANGE) return common::Notice::text_changed;
  if (code == BN_DOUBLECLICKED) return common::Notice::double_clicked;
  // Of the codes forward_command lets through for other controls, only BN_CLICKED is left here.
  return common::Notice::clicked;
}

}  // namespace

void WindowView::forward_command(common::DialogBehaviour& behaviour, int control, int code, HWND from) {
  // The code is ignored on this path: a menu sends 0 and an accelerator 1, and both count as a
  // click.
  if (from == nullptr) {  // a menu, an accelerator or a posted click
    behaviour.on_command(*this, control, common::Notice::clicked);
    return;
  }
  const ItemList list(from);
  // Zeroed so that a failed GetClassNameW leaves an empty name, which matches no list box.
  wchar_t name[32] = {};
  GetClassNameW(from, name, 32);
  const bool items = list.is_combo() || _wcsicmp(name, L"ListBox") == 0;
  // Only a button's click or a list's own notices reach the behaviour.
  if (!items && code != BN_CLICKED && code != EN_CHANGE && code != BN_DOUBLECLICKED) return;
  if (items && code != LBN_SELCHANGE && code != LBN_DBLCLK && code != CBN_EDITCHANGE) return;
  behaviour.on_command(*this, control, notice_of(code, items));
}

std::wstring WindowView::text(int control) { return Control(view_window(), control).text(); }
void WindowView::set_text(int control, const std::wstring& text) { Control(view_window(), control).set_text(text); }
void WindowView::set_caption(const std::wstring& text) { SetWindowTextW(view_window(), text.c_str()); }
void WindowView::limit_text(int control, int characters) { Edit(view_window(), control).limit(characters); }
// The control must exist: for an unknown identifier GetDlgItem gives null, and SetFocus(nullptr)
// leaves no window with the keyboard focus.
void WindowView::focus(int control) { SetFocus(GetDlgItem(view_window(), control)); }
void WindowView::clear_items(int control) { ItemList(view_window(), control).clear(); }
int WindowView::add_item(int control, const std::wstring& text) { return ItemList(view_window(), control).add(text); }
int WindowView::item_count(int control) { return ItemList(view_window(), control).count(); }
std::wstring WindowView::item_text(int control, int index) { return ItemList(view_window(), control).item(index); }
int WindowView::selection(int control) { return ItemList(view_window(), control).selection(); }
void WindowView::select(int control, int index) { ItemList(view_window(), control).select(index); }
bool WindowView::checked(int control) { return Button(view_window(), control).checked(); }
void WindowView::set_checked(int control, bool on) { Button(view_window(), control).set_checked(on); }
void WindowView::enable(int control, bool on) { Control(view_window(), control).enable(on); }
void WindowView::show(int control, bool on) { Control(view_window(), control).show(on); }
int WindowView::column_count(int control) { return ListView(view_window(), control).column_count(); }
void WindowView::insert_column(int control, int index, const std::wstring& title, int width) {
  ListView(view_window(), control).insert_column(index, title, width);
}
void WindowView::delete_column(int control, int index) { ListView(view_window(), control).delete_column(index); }
int WindowView::insert_row(int control, int index, const std::wstring& text) {
  return ListView(view_window(), control).insert_row(index, text);
}
void WindowView::set_cell(int control, int row, int column, const std::wstring& text) {
  ListView(view_window(), control).set_cell(row, column, text);
}
std::wstring WindowView::cell(int control, int row, int column) {
  return ListView(view_window(), control).cell(row, column);
}
int WindowView::row_count(int control) { return ListView(view_window(), control).row_count(); }
void WindowView::delete_row(int control, int row) { ListView(view_window(), control).delete_row(row); }
void WindowView::delete_rows(int control) { ListView(view_window(), control).clear(); }
// The notice sent by forward_notify carries no row, so a behaviour that needs it has to ask here.
int WindowView::selected_row(int control) { return ListView(view_window(), control).selection(); }

bool WindowView::forward_notify(common::DialogBehaviour& behaviour, const NMHDR* header) {
  if (header->code != LVN_ITEMCHANGED) return false;
  // The cast is valid only after the code check above, because other notices come with different
  // structures behind the same NMHDR.
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // Moving the selection from row 2 to row 5 raises a change for each row; only row 5 goes from
  // unselected to selected, so the behaviour hears once. A mere focus change or a cleared
  // selection is not forwarded.
  const bool now_selected = (change->uChanged & LVIF_STATE) != 0 && (change->uNewState & LVIS_SELECTED) != 0 &&
                            (change->uOldState & LVIS_SELECTED) == 0;
  if (!now_selected) return false;
  behaviour.on_command(*this, static_cast<int>(header->idFrom), common::Notice::selection_changed);
  return true;
}

int WindowView::message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                            platform::MessageButtons buttons) {
  // The namespace must be spelled out, since the member of the same name hides the free function.
  return winui::message_box(view_window(), text, caption, icon, buttons);
}

std::optional<std::wstring> WindowView::pick_open_file(const std::wstring& filter) {
  return winui::pick_open_file(view_window(), filter);
}

std::optional<std::wstring> WindowView::pick_folder(const std::wstring& title) {
  return winui::pick_folder(view_window(), title);
}

// There is a single slot for the old cursor, so calls must come in pairs, on then off, and must
// not nest: a second on would save the wait cursor itself as the one to restore.
void WindowView::set_wait_cursor(bool on) {
  if (on)
    previous_cursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  else
    SetCursor(previous_cursor_);
}

bool WindowView::start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // Without the qualifier this would call itself endlessly, as the member takes the same
  // arguments.
  return platform::start_program(program, arguments);
}

bool WindowView::shell_open(const std::wstring& folder, const std::wstring& file) {
  return platform::shell_open(folder, file);
}

}  // namespace winui
