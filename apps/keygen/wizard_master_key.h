// The wizard's master-key page (page 6): where the master key lies, where
// the main key will be read from (the files must be on a removable drive,
// or the program ends), and the master key's creation.
#pragma once

#include "apps/keygen/wizard_sheet.h"

namespace keygen {

inline constexpr wchar_t main_key_description_start[] =
    L"Параметры хранения главного ключа задаются в настройках Tollend.exe\r\n\r\nТекущие параметры:\r\n";
inline constexpr wchar_t insert_main_key_drive[] = L"Вставьте флешку с главным ключом и повторите чтение";
inline constexpr wchar_t insert_main_key_caption[] = L"Повторить чтение";
inline constexpr wchar_t master_key_saved[] = L"Путь к файлу мастер ключа сохранен в настройках";

class CWizardPage6 : public WizardPage {
 public:
  CWizardPage6(FerrowState& state, const WizardSteps& steps) : state_(state), steps_(steps) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;
  void on_set_active(common::DialogView& view, WizardSheetView& sheet) override;
  void on_kill_active(common::DialogView& view) override { keep(view); }
  bool on_wizard_next(common::DialogView& view, WizardSheetView& sheet) override;

 private:
  // One reading of the settings; false when the user asked to read again.
  // `ended` when the program was told to end.
  bool load(common::DialogView& view, bool& ended);
  void keep(common::DialogView& view);

  FerrowState& state_;
  const WizardSteps& steps_;
  bool loaded_ = false;
  bool on_main_key_ = true;  // box 1046
  std::string library_path_;
  std::wstring description_;
  std::wstring main_key_path_;
  std::wstring sbox_path_;
  std::wstring master_key_path_;
};

}  // namespace keygen
