// The wizard's public-key output pages: page 5 (one-component) and page 8
// (two-component), each ending the wizard with Finish.
#pragma once

#include "apps/keygen/wizard_sheet.h"

namespace keygen {

// Shown when the settings hold neither a last folder nor a library path with a folder in it.
inline constexpr wchar_t default_public_key_folder[] = L"c:\\quillmark\\";

// Both pages share the same settings and the same state fields; two_component changes nothing but
// the header's wording.
class CWizardOutputsPage : public WizardPage {
 public:
  CWizardOutputsPage(FerrowState& state, bool two_component) : state_(state), two_component_(two_component) {}

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;
  void on_set_active(common::DialogView& view, WizardSheetView& sheet) override;
  void on_kill_active(common::DialogView& view) override { keep(view); }
  bool on_wizard_finish(common::DialogView& view) override;

 private:
  void keep(common::DialogView& view);

  // Held by reference, so the state must outlive the page.
  FerrowState& state_;
  bool two_component_;
  // Set after the first reading of the settings, so that later showings keep the user's choices.
  bool loaded_ = false;
  // Index into the page's radios, 0 to 2; on_init turns a stored value outside that range into 0.
  int kind_ = 0;  // flagWizardGenerateCertificate: the output kind
  std::wstring folder_;
};

class CWizardPage5 : public CWizardOutputsPage {
 public:
  explicit CWizardPage5(FerrowState& state) : CWizardOutputsPage(state, false) {}
};

class CWizardPage8 : public CWizardOutputsPage {
 public:
  explicit CWizardPage8(FerrowState& state) : CWizardOutputsPage(state, true) {}
};

}  // namespace keygen
