/*
 * Builds the wizard's pages and supplies the outside actions they call. The sheet owns all eight
 * pages from the start, whichever key type is chosen; the key-type page later decides which of
 * them are shown. Pages do not call one another: they pass results through the shared state and
 * reach the crypto core, key creation and program exit through the replaceable steps.
 */
#include "apps/keygen/wizard_sheet.h"

#include <cstdlib>

#include "apps/keygen/master_key_creation.h"
#include "apps/keygen/resources/ferrow.rh"
#include "apps/keygen/wizard_key_type.h"
#include "apps/keygen/wizard_location.h"
#include "apps/keygen/wizard_master_key.h"
#include "apps/keygen/wizard_outputs.h"
#include "apps/keygen/wizard_page3.h"
#include "common/dialog_paths.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

// Page 3 in the sheet: its own class, shared with the identifier dialog.
class PersonalDataPage : public WizardPage {
 public:
  // Wraps CWizardPage3 instead of deriving from it, as that class knows nothing of a sheet and so
  // can also serve the identifier dialog.
  explicit PersonalDataPage(FerrowState& state) : page_(state) {}
  void on_init(common::DialogView& view) override { page_.on_init(view); }
  void on_command(common::DialogView& view, int control, common::Notice notice) override {
    page_.on_command(view, control, notice);
  }
  void on_set_active(common::DialogView&, WizardSheetView& sheet) override {
    sheet.set_buttons(wizard_back | wizard_next);
  }
  bool on_wizard_next(common::DialogView& view, WizardSheetView&) override { return page_.on_wizard_next(view); }

 private:
  CWizardPage3 page_;
};

// True only for a core that loads and has no cr_gen_masterkey. A core that fails to load gives
// false, so this check alone does not disable the two-component choice.
bool core_lacks_master_key(const std::string& library_path) {
  const platform::LibraryHandle core =
      common::LoadCryptoCore(platform::to_wide(library_path, platform::CodePage::utf8));
  if (core == nullptr) return false;
  // The answer is reduced to a bool before the library is freed, since the symbol's address is no
  // use afterwards.
  const bool lacks = platform::library_symbol(core, "cr_gen_masterkey") == nullptr;
  platform::free_library(core);
  return lacks;
}

}  // namespace

// A caller supplying its own steps must fill exit_program, which page 6 calls without a test; the
// other two set here are tested for emptiness before use.
WizardSteps default_wizard_steps() {
  WizardSteps steps;
  steps.core_lacks_master_key = core_lacks_master_key;
  steps.create_master_key = [](FerrowState& state, const MasterKeyPlace& place, common::DialogView& view) {
    CreateMasterKey(state, view, place);
  };
  steps.exit_program = [](int code) { std::exit(code); };
  return steps;
}

// The pages keep references to the state and to the member steps_, not to the parameter, which has
// been moved from. The state must therefore outlive the sheet, and the sheet its pages' use.
CWizardSheet::CWizardSheet(FerrowState& state, WizardSteps steps) : state_(state), steps_(std::move(steps)) {
  pages_[0] = std::make_unique<CWizardPage1>();
  pages_[1] = std::make_unique<CWizardPage2>(state_, steps_);
  pages_[2] = std::make_unique<PersonalDataPage>(state_);
  pages_[3] = std::make_unique<CWizardPage4>(state_, steps_);
  pages_[4] = std::make_unique<CWizardPage5>(state_);
  pages_[5] = std::make_unique<CWizardPage6>(state_, steps_);
  pages_[6] = std::make_unique<CWizardPage7>(state_, steps_);
  pages_[7] = std::make_unique<CWizardPage8>(state_);
}

CWizardSheet::~CWizardSheet() = default;

// Page numbers run from 1 to 8 while the array starts at 0: page 6 is pages_[5]. The number is not
// checked, so callers must stay in range.
WizardPage& CWizardSheet::page(int number) { return *pages_[number - 1]; }

int CWizardSheet::dialog(int number) {
  // Same order as the constructor's pages, so that a number names a page and its own dialog.
  static constexpr int dialogs[page_total] = {FERROW_WIZARD_PAGE1, FERROW_WIZARD_PAGE2, FERROW_PAGE3,
                                              FERROW_WIZARD_PAGE4, FERROW_WIZARD_PAGE5, FERROW_WIZARD_PAGE6,
                                              FERROW_WIZARD_PAGE7, FERROW_WIZARD_PAGE8};
  return dialogs[number - 1];
}

// Copies the identifier into the text at the time of the call, so pages call it on activation to
// show the current one. The chosen start already holds the opening quote.
void ShowWizardHeader(common::DialogView& view, bool two_component, const std::wstring& identifier) {
  const std::wstring start = two_component ? L"Создание двухкомпонентного ключа ЭП с идентификатором\n\""
                                           : L"Создание однокомпонентного ключа ЭП с идентификатором\n\"";
  view.set_text(WIZARD_HEADER, start + identifier + L"\"");
}

}  // namespace keygen
