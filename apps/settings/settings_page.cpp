/*
 * Gives the settings pages their common course and the helpers they use on controls. At the start
 * on_init reads the parameters, lets the page finish its checks and only then fills the controls.
 * Saving goes the other way: controls to members, a check, then the registry through
 * ParameterWrites, which holds the key open for its lifetime. The derived pages supply the steps,
 * and commands not handled here reach them through on_control.
 */
#include "apps/settings/settings_page.h"

#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"

namespace settings {

ParameterWrites::ParameterWrites() {
  // A null key marks the failed opening; save asks opened() before it writes.
  if (common::ReeOpenWrite(nullptr, &key_) != 0) key_ = nullptr;
}

ParameterWrites::~ParameterWrites() { common::ReeClose(nullptr, &key_); }

// Text and number share one call, and the pointer that is not null tells which kind is written.
bool ParameterWrites::text(const char* old_name, const std::string& value) {
  return common::ReeWriteParam(nullptr, key_, old_name, value.c_str(), nullptr) == 0;
}

bool ParameterWrites::number(const char* old_name, int value) {
  return common::ReeWriteParam(nullptr, key_, old_name, nullptr, &value) == 0;
}

void SettingsPage::on_init(common::DialogView& view) {
  // The reader calls this with the name of a parameter it could not read, so pages need no message
  // of their own for that.
  operations::SettingsReader reader([&view](const char* old_name) {
    char text[512];
    std::snprintf(text, sizeof text, read_error_format, common::ReeParamName(old_name, 1));
    show_error(view, text);
  });
  // after_read runs only after a complete read. If either fails, read_complete_ is not set and the
  // controls are left unfilled.
  if (!read(reader, view) || !after_read(view)) return;
  read_complete_ = true;
  show_values(view);
  apply_rules(view);
}

void SettingsPage::on_activate(common::DialogView& view) {
  // The first activation is skipped because on_init has already filled the controls; later ones
  // fill them again only on pages that ask for it.
  if (shown_once_ && refreshes_) show_values(view);
  shown_once_ = true;
}

void SettingsPage::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice == common::Notice::clicked && control == common::id_ok) return save(view);
  if (notice == common::Notice::clicked && control == command_defaults) return defaults(view);
  if (notice == common::Notice::clicked && control == common::id_cancel) {
    if (texts_.cancel_ends_program) state_.close_program();
    return;
  }
  on_control(view, control, notice);
}

void SettingsPage::save(common::DialogView& view) {
  take_values(view);
  if (!before_write(view)) return;
  {
    // The inner block closes the registry key before after_write runs and before the confirmation
    // waits for the user.
    ParameterWrites writes;
    if (!writes.opened()) {
      show_error(view, std::string("Ошибка сохранения параметров в реестре!\n\nВозможно, ветка недоступна на запись:\n") +
                           (texts_.save_error_hkcu ? "HKCU" : "HCU") + "\\SOFTWARE\\Korvane\\Quillmark60");
      return;
    }
    // A failed write ends without after_write and without the confirmation; parameters written
    // before it stay in the registry.
    if (!write(writes, view)) return;
  }
  after_write(view);
  view.message_box(texts_.confirmation, L"Сохранено", platform::MessageIcon::information);
}

// Changes the page only, as saving is a separate command. set_defaults must come before
// show_values, which displays the members it sets.
void SettingsPage::defaults(common::DialogView& view) {
  set_defaults(view);
  show_values(view);
  default_rules(view);
  view.focus(first_field());
}

void SettingsPage::library_failed(common::DialogView& view) {
  char text[512];
  std::snprintf(text, sizeof text, library_error_format, common::ReeParamName("dll_path", 1));
  show_error(view, text);
  state_.close_program();
}

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

void set_edit(common::DialogView& view, int control, const std::string& value) { view.set_text(control, wide(value)); }
std::string edit_text(common::DialogView& view, int control) { return utf8(view.text(control)); }

void set_number(common::DialogView& view, int control, int value) {
  view.set_text(control, std::to_wstring(value));
}

int number_of(common::DialogView& view, int control) {
  // Takes the leading number: "12abc" gives 12, and an empty or non-numeric text gives 0.
  return static_cast<int>(std::wcstol(view.text(control).c_str(), nullptr, 10));
}

void set_check(common::DialogView& view, int control, int value) { view.set_checked(control, value != 0); }
int check_of(common::DialogView& view, int control) { return view.checked(control) ? 1 : 0; }

void set_radio(common::DialogView& view, std::initializer_list<int> group, int index) {
  int i = 0;
  // i counts up with every control, so one button at most is checked; an index of -1, as radio_of
  // returns for no choice, clears the group.
  for (int control : group) view.set_checked(control, i++ == index);
}

int radio_of(common::DialogView& view, std::initializer_list<int> group) {
  int i = 0;
  for (int control : group) {
    if (view.checked(control)) return i;
    ++i;
  }
  return -1;
}

// Selects the item whose text equals the value exactly, case included; without one the selection
// is cleared.
void set_slot(common::DialogView& view, int control, const std::string& value) {
  const std::wstring text = wide(value);
  for (int i = 0; i < view.item_count(control); ++i)
    if (view.item_text(control, i) == text) return view.select(control, i);
  view.select(control, -1);
}

std::string combo_text(common::DialogView& view, int control) {
  const int selected = view.selection(control);
  // With nothing selected, or with fewer than two items in the list, the control's own text is the
  // answer.
  if (selected < 0 || view.item_count(control) < 2) return utf8(view.text(control));
  return utf8(view.item_text(control, selected));
}

void enable_all(common::DialogView& view, std::initializer_list<int> controls, bool on) {
  for (int control : controls) view.enable(control, on);
}

void choose_file(common::DialogView& view, int edit) {
  // A cancelled choice gives no value and leaves the edit as it was.
  if (const auto picked = view.pick_open_file(std::wstring())) view.set_text(edit, *picked);
}

void show_error(common::DialogView& view, const std::string& text) {
  view.message_box(wide(text), L"Ошибка", platform::MessageIcon::error);
}

}  // namespace settings
