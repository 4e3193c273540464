#include "winui/behaviour_dialog.h"

#include "platform/launcher.h"
#include "winui/controls.h"
#include "winui/module.h"
#include "winui/pickers.h"

namespace winui {
namespace {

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
  return common::Notice::clicked;
}

}  // namespace

BehaviourDialog::BehaviourDialog(int template_id, common::DialogBehaviour& behaviour, HINSTANCE module)
    : Dialog(template_id, module), behaviour_(behaviour) {}

bool BehaviourDialog::on_init() {
  behaviour_.on_init(*this);
  return true;
}

void BehaviourDialog::on_command(int control, int code, HWND from) {
  if (from == nullptr) {  // a menu, an accelerator or a posted click
    behaviour_.on_command(*this, control, common::Notice::clicked);
    return;
  }
  const ItemList list(from);
  wchar_t name[32] = {};
  GetClassNameW(from, name, 32);
  const bool items = list.is_combo() || _wcsicmp(name, L"ListBox") == 0;
  // Only a button's click or a list's own notices reach the behaviour.
  if (!items && code != BN_CLICKED && code != EN_CHANGE && code != BN_DOUBLECLICKED) return;
  if (items && code != LBN_SELCHANGE && code != LBN_DBLCLK && code != CBN_EDITCHANGE) return;
  behaviour_.on_command(*this, control, notice_of(code, items));
}

void BehaviourDialog::on_timer(UINT_PTR timer) { behaviour_.on_timer(*this, static_cast<int>(timer)); }

std::wstring BehaviourDialog::text(int control) { return Control(handle(), control).text(); }
void BehaviourDialog::set_text(int control, const std::wstring& text) { Control(handle(), control).set_text(text); }
void BehaviourDialog::clear_items(int control) { ItemList(handle(), control).clear(); }
int BehaviourDialog::add_item(int control, const std::wstring& text) { return ItemList(handle(), control).add(text); }
int BehaviourDialog::item_count(int control) { return ItemList(handle(), control).count(); }
std::wstring BehaviourDialog::item_text(int control, int index) { return ItemList(handle(), control).item(index); }
int BehaviourDialog::selection(int control) { return ItemList(handle(), control).selection(); }
void BehaviourDialog::select(int control, int index) { ItemList(handle(), control).select(index); }
bool BehaviourDialog::checked(int control) { return Button(handle(), control).checked(); }
void BehaviourDialog::set_checked(int control, bool on) { Button(handle(), control).set_checked(on); }
void BehaviourDialog::enable(int control, bool on) { Control(handle(), control).enable(on); }
void BehaviourDialog::show(int control, bool on) { Control(handle(), control).show(on); }

int BehaviourDialog::message_box(const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                                 platform::MessageButtons buttons) {
  return winui::message_box(handle(), text, caption, icon, buttons);
}

std::optional<std::wstring> BehaviourDialog::pick_open_file(const std::wstring& filter) {
  return winui::pick_open_file(handle(), filter);
}

std::optional<std::wstring> BehaviourDialog::pick_folder(const std::wstring& title) {
  return winui::pick_folder(handle(), title);
}

void BehaviourDialog::set_wait_cursor(bool on) {
  if (on)
    previous_cursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  else
    SetCursor(previous_cursor_);
}

bool BehaviourDialog::start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  return platform::start_program(program, arguments);
}

bool BehaviourDialog::shell_open(const std::wstring& folder, const std::wstring& file) {
  return platform::shell_open(folder, file);
}

}  // namespace winui
