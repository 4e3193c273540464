/*
 * Decides where the private key will be written: a file on a drive or one of two areas on a tablet
 * or token. The radio's index is the value that ties everything together: it is loaded from and
 * saved to the settings, and it is translated into carrier mode and area. Next puts the result in
 * the shared wizard state, with a path for the file choice alone.
 */
#include "apps/keygen/wizard_location.h"

#include "apps/keygen/ferrow_parameters.h"
#include "apps/keygen/key_location.h"
#include "apps/keygen/resources/ferrow.rh"
#include "platform/codepage.h"

namespace keygen {
namespace {

// The order is part of the stored format: an index here is what choose_tm holds and what
// carrier_for_radio takes. Reordering would change the meaning of saved settings.
constexpr int location_radios[] = {WIZARD_LOCATION_FILE, WIZARD_LOCATION_TABLET, WIZARD_LOCATION_TABLET_RESERVE,
                                   WIZARD_LOCATION_TOKEN, WIZARD_LOCATION_TOKEN_RESERVE};
constexpr int radio_total = static_cast<int>(sizeof location_radios / sizeof location_radios[0]);

}  // namespace

CarrierChoice carrier_for_radio(int radio) {
  switch (radio) {
    case 1:
      return {1, false};
    case 2:
      return {1, true};
    case 3:
      return {2, false};
    case 4:
      return {2, true};
    default:
      return {0, false};
  }
}

int CWizardLocationPage::shown_radio(common::DialogView& view) {
  for (int i = 0; i < radio_total; ++i)
    if (view.checked(location_radios[i])) return i;
  // No radio is checked; carrier_for_radio treats this value as a file.
  return -1;
}

void CWizardLocationPage::fill_drives(common::DialogView& view) {
  FillKeyDriveList(view, WIZARD_DRIVES, state_.wizard.identifier, steps_.drive_type);
  ShowWizardHeader(view, two_component_, state_.wizard.identifier);
}

// The drive list and the save button matter for a file only, so the other radios disable both.
void CWizardLocationPage::update_states(common::DialogView& view) {
  const bool file = shown_radio(view) == 0;
  view.enable(WIZARD_DRIVES, file);
  view.enable(WIZARD_SAVE_LOCATION, file);
}

void CWizardLocationPage::on_init(common::DialogView& view) {
  if (!loaded_) {
    ParameterReader read;
    radio_ = read.number("choose_tm").value_or(0);
    // A stored value no radio stands for is taken as absent.
    if (radio_ < 0 || radio_ >= radio_total) radio_ = 0;
    loaded_ = true;
  }
  for (int i = 0; i < radio_total; ++i) view.set_checked(location_radios[i], i == radio_);
  fill_drives(view);
  update_states(view);
}

void CWizardLocationPage::on_set_active(common::DialogView& view, WizardSheetView& sheet) {
  sheet.set_buttons(wizard_back | wizard_next);
  // The list and the header depend on the identifier, which page 3 may have changed since the last
  // visit, so on_init's filling is not enough.
  fill_drives(view);
}

void CWizardLocationPage::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == WIZARD_SAVE_LOCATION) {
    // The setting only: the program's own value stays.
    const auto location = ReadKeyLocation(view, WIZARD_DRIVES, state_.wizard.identifier, steps_.drive_type);
    if (!location) return;
    if (WriteFerrowParameter(view.window(), "dev_sys", platform::from_wide(*location, platform::CodePage::utf8)))
      view.message_box(location_saved, location_saved_caption, platform::MessageIcon::information);
    return;
  }
  for (int radio : location_radios)
    if (control == radio) update_states(view);
}

bool CWizardLocationPage::on_wizard_next(common::DialogView& view, WizardSheetView&) {
  radio_ = shown_radio(view);
  const CarrierChoice choice = carrier_for_radio(radio_);
  std::wstring path;
  if (radio_ == 0) {
    const auto location = ReadKeyLocation(view, WIZARD_DRIVES, state_.wizard.identifier, steps_.drive_type);
    // Refusing here, before the state is touched, keeps the earlier carrier, area and path whole.
    if (!location) return false;
    path = *location;
  }
  // Radio 2, for example, stores mode 1, reserve area true and an empty path, which also clears a
  // path left by an earlier file choice.
  state_.wizard.carrier_mode = choice.carrier_mode;
  state_.wizard.reserve_area = choice.reserve_area;
  state_.wizard.private_key_path = path;
  if (!two_component_) state_.wizard.location_decided = true;
  WriteFerrowParameter(view.window(), "choose_tm", radio_);
  return true;
}

}  // namespace keygen
