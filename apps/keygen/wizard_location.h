// The wizard's private-key location pages: page 4 (one-component, which
// also marks the location as decided) and page 7 (the main component of a
// two-component key). The radio chosen maps to carrier mode and area.
#pragma once

#include "apps/keygen/wizard_sheet.h"

namespace keygen {

struct CarrierChoice {
  int carrier_mode;
  bool reserve_area;
};

// Radio value 0-4 (file, tablet main, tablet reserve, token main, token
// reserve); any other value is a file.
CarrierChoice carrier_for_radio(int radio);

inline constexpr wchar_t location_saved[] = L"Путь к файлу закрытого ключа сохранен в настройках";
inline constexpr wchar_t location_saved_caption[] = L"Расположение записано";

class CWizardLocationPage : public WizardPage {
 public:
  CWizardLocationPage(FerrowState& state, const WizardSteps& steps, bool two_component)
      : state_(state), steps_(steps), two_component_(two_component) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;
  void on_set_active(common::DialogView& view, WizardSheetView& sheet) override;
  void on_kill_active(common::DialogView& view) override { radio_ = shown_radio(view); }
  bool on_wizard_next(common::DialogView& view, WizardSheetView& sheet) override;

 private:
  static int shown_radio(common::DialogView& view);
  void fill_drives(common::DialogView& view);
  void update_states(common::DialogView& view);

  FerrowState& state_;
  const WizardSteps& steps_;
  bool two_component_;
  bool loaded_ = false;
  int radio_ = 0;  // intWizardSecretKeyTM
};

class CWizardPage4 : public CWizardLocationPage {
 public:
  CWizardPage4(FerrowState& state, const WizardSteps& steps) : CWizardLocationPage(state, steps, false) {}
};

class CWizardPage7 : public CWizardLocationPage {
 public:
  CWizardPage7(FerrowState& state, const WizardSteps& steps) : CWizardLocationPage(state, steps, true) {}
};

}  // namespace keygen
