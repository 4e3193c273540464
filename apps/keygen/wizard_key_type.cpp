/*
 * Takes the choice between one-component and two-component keys and shapes the rest of the wizard
 * to fit it. The type comes from the settings on the first showing and from the radios after that.
 * Next stores it in the settings, swaps the branch of pages that follows and puts the matching
 * kind in the shared wizard state for later use.
 */
#include "apps/keygen/wizard_key_type.h"

#include "apps/keygen/ferrow_parameters.h"
#include "apps/keygen/ferrow_startup.h"
#include "apps/keygen/resources/ferrow.rh"

namespace keygen {

int CWizardPage2::shown_type(common::DialogView& view) { return view.checked(WIZARD_TWO_COMPONENT) ? 1 : 0; }

void CWizardPage2::on_init(common::DialogView& view) {
  std::string library_path;
  {
    ParameterReader read;
    library_path = read.text("dll_path").value_or(std::string());
    // A second on_init keeps the choice made on the page instead of the stored one.
    if (!loaded_) key_type_ = read.number("key_type").value_or(0);
  }
  loaded_ = true;
  view.set_checked(WIZARD_TWO_COMPONENT, key_type_ == 1);
  view.set_checked(WIZARD_ONE_COMPONENT, key_type_ != 1);
  // Two-component keys need the master key, and the tab sheet's page for
  // them the current cr_init (an older core has none).
  if (!sheet_has_two_component_page(state_) ||
      (steps_.core_lacks_master_key && steps_.core_lacks_master_key(library_path)))
    view.enable(WIZARD_TWO_COMPONENT, false);
}

void CWizardPage2::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked || control != WIZARD_ACTIVATE) return;
  if (shown_type(view) == 1) {
    view.message_box(two_component_activation_refused, L"Ошибка", platform::MessageIcon::error);
    return;
  }
  if (state_.operations.activate_one_component) state_.operations.activate_one_component(state_, view);
}

bool CWizardPage2::on_wizard_next(common::DialogView& view, WizardSheetView& sheet) {
  key_type_ = shown_type(view);
  WriteFerrowParameter(view.window(), "key_type", key_type_);
  // A removal shifts the following page into the same index, so the index stays fixed while the
  // count falls to 0, ready for the adding loop.
  for (; added_ > 0; --added_) sheet.remove_page(CWizardSheet::first_pages);
  // Type 1 adds pages 6, 7 and 8 and leaves added_ at 3; type 0 adds 4 and 5 and leaves it at 2.
  const int first = key_type_ == 1 ? 6 : 4;
  const int last = key_type_ == 1 ? 8 : 5;
  for (int number = first; number <= last; ++number, ++added_) sheet.add_page(number);
  state_.wizard.kind = key_type_ == 1 ? 2 : 1;
  return true;
}

}  // namespace keygen
