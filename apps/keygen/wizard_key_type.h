// The wizard's welcome page and its key-type page: page 2's Next puts the
// branch of the chosen type after page 3 in place of the one it put there
// before; its button brings an earlier one-component key into force.
#pragma once

#include "apps/keygen/wizard_sheet.h"

namespace keygen {

class CWizardPage1 : public WizardPage {
 public:
  void on_set_active(common::DialogView&, WizardSheetView& sheet) override { sheet.set_buttons(wizard_next); }
};

inline constexpr wchar_t two_component_activation_refused[] =
    L"Данная функция не поддерживается для двухкомпонентных ключей в Мастере генерации!\nОтключите Мастер "
    L"генерации в настройках (Tollend.exe)\n\nВнимание! Ключ не введен в действие!";

class CWizardPage2 : public WizardPage {
 public:
  CWizardPage2(FerrowState& state, const WizardSteps& steps) : state_(state), steps_(steps) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;
  void on_set_active(common::DialogView&, WizardSheetView& sheet) override {
    sheet.set_buttons(wizard_back | wizard_next);
  }
  void on_kill_active(common::DialogView& view) override { key_type_ = shown_type(view); }
  bool on_wizard_next(common::DialogView& view, WizardSheetView& sheet) override;

 private:
  static int shown_type(common::DialogView& view);

  FerrowState& state_;
  const WizardSteps& steps_;
  bool loaded_ = false;
  int key_type_ = 0;  // intWizardKeyType: 0 one-component, 1 two-component
  // Pages the last Next added after page 3.
  int added_ = 0;
};

}  // namespace keygen
