// What every page of the settings program does the same way: it reads its
// parameters in order when first shown (a required one missing stops the
// reading after its box), shows them, saves them in order on the main
// dialog's "Save" (stopping at the first failure, confirming only a whole
// save), puts its defaults on command 3, and on Cancel ends the program
// when the page is one of those that do. Each page gives its parameters,
// orders, rules and texts.
#pragma once

#include <string>

#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"
#include "common/registry_params.h"
#include "operations/settings/settings_reader.h"

namespace settings {

// The command the main dialog's "По умолчанию" sends to the active page.
inline constexpr int command_defaults = 3;

inline constexpr char read_error_format[] =
    "Ошибка чтения параметра реестра!\n\nИмя параметра:\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\%s";
inline constexpr char library_error_format[] =
    "Ошибка чтения библиотеки DLL!\n\nПроверьте параметр:\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\%s\n\nДальнейшая "
    "работа невозможна, приложение будет закрыто";

// The page's writes in order: the user key opened once; each write stops
// the rest when it fails (the registry module has shown its box).
class ParameterWrites {
 public:
  ParameterWrites();
  ~ParameterWrites();
  ParameterWrites(const ParameterWrites&) = delete;
  ParameterWrites& operator=(const ParameterWrites&) = delete;

  bool opened() const { return key_ != nullptr; }
  bool text(const char* old_name, const std::string& value);
  bool number(const char* old_name, int value);

 private:
  common::ReeKey key_ = nullptr;
};

class SettingsPage : public common::DialogBehaviour {
 public:
  struct Texts {
    const wchar_t* confirmation;
    bool save_error_hkcu = false;  // the signing page's box names HKCU
    bool cancel_ends_program = true;
  };

  void on_init(common::DialogView& view) final;
  void on_command(common::DialogView& view, int control, common::Notice notice) final;
  // The page shown again: the controls from the fields (not the first time;
  // only pages that refresh do anything).
  void on_activate(common::DialogView& view);

  bool read_complete() const { return read_complete_; }

 protected:
  SettingsPage(TollendState& state, Texts texts, bool refreshes = false)
      : state_(state), texts_(texts), refreshes_(refreshes) {}

  // Reads in the page's order; false once a required value was missing.
  virtual bool read(operations::SettingsReader& reader, common::DialogView& view) = 0;
  // What follows a complete read (binding, checks); false stops the page.
  virtual bool after_read(common::DialogView&) { return true; }
  virtual void show_values(common::DialogView& view) = 0;
  virtual void take_values(common::DialogView& view) = 0;
  virtual void apply_rules(common::DialogView&) {}
  // Before the key is opened; false: nothing is written.
  virtual bool before_write(common::DialogView&) { return true; }
  virtual bool write(ParameterWrites& writes, common::DialogView& view) = 0;
  virtual void after_write(common::DialogView&) {}
  virtual void set_defaults(common::DialogView& view) = 0;
  // The control that takes the focus after the defaults.
  virtual int first_field() const = 0;
  // The rules that follow the defaults: all of them unless a page says.
  virtual void default_rules(common::DialogView& view) { apply_rules(view); }
  virtual void on_control(common::DialogView&, int, common::Notice) {}

  void save(common::DialogView& view);
  void defaults(common::DialogView& view);
  // "Ошибка чтения библиотеки DLL!" and the end of the program.
  void library_failed(common::DialogView& view);

  TollendState& state_;

 private:
  Texts texts_;
  bool refreshes_;
  bool read_complete_ = false;
  bool shown_once_ = false;
};

// Controls and texts, in the forms the pages keep their values.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);
void set_edit(common::DialogView& view, int control, const std::string& value);
std::string edit_text(common::DialogView& view, int control);
void set_number(common::DialogView& view, int control, int value);
int number_of(common::DialogView& view, int control);
void set_check(common::DialogView& view, int control, int value);
int check_of(common::DialogView& view, int control);
// A radio group as the index of the checked button (-1 when none).
void set_radio(common::DialogView& view, std::initializer_list<int> group, int index);
int radio_of(common::DialogView& view, std::initializer_list<int> group);
// A slot combo ("N 1" ... "N 14"): the item of that text selected.
void set_slot(common::DialogView& view, int control, const std::string& value);
// GetComboText: the window text when nothing is selected or the list has
// fewer than two items, else the selected item's.
std::string combo_text(common::DialogView& view, int control);
void enable_all(common::DialogView& view, std::initializer_list<int> controls, bool on);
// A file chooser: the edit's path replaced by the one picked.
void choose_file(common::DialogView& view, int edit);
void show_error(common::DialogView& view, const std::string& text);

}  // namespace settings
