/*
 * Fills a key page and turns its clicks into calls through the operation table. A finished wizard
 * run of the page's own kind supplies the start values and then posts OK, so generation begins
 * without a click; otherwise the saved settings fill the page and it waits for the user. The
 * wizard part of the shared state is the handover: typed identifiers go back into it, and its kind
 * outlives the page's opening to steer what is written later.
 */
#include "apps/keygen/key_pages.h"

#include "apps/keygen/key_location.h"
#include "platform/codepage.h"

namespace keygen {

void CarrierPage::show_carrier(common::DialogView& view, int mode) {
  view.set_checked(PAGE_CARRIER_FILE, mode == 0);
  view.set_checked(PAGE_CARRIER_TABLET, mode == 1);
  view.set_checked(token_radio(), mode == 2);
}

// With no radio checked this gives 0. A saved mode of 3, for example, makes show_carrier clear all
// three radios, and the page then behaves as for a key file.
int CarrierPage::carrier_mode(common::DialogView& view) const {
  if (view.checked(PAGE_CARRIER_TABLET)) return 1;
  if (view.checked(token_radio())) return 2;
  return 0;
}

void CarrierPage::update_states(common::DialogView& view) {
  const int mode = carrier_mode(view);
  view.enable(PAGE_DRIVES, mode == 0);
  view.enable(PAGE_RESERVE, mode != 0);
}

void CarrierPage::on_init(common::DialogView& view) {
  // Kind 1 belongs to the one-component page and 2 to the two-component page. A wizard run
  // finished with kind 2 therefore leaves the one-component page on its saved settings, with the
  // finished flag untouched.
  const bool from_wizard = state_.wizard.finished && state_.wizard.kind == (kind_ == Kind::one_component ? 1 : 2);
  if (from_wizard) {
    view.set_text(PAGE_IDENTIFIER, state_.wizard.identifier);
    show_carrier(view, state_.wizard.carrier_mode);
    view.set_checked(PAGE_RESERVE, state_.wizard.reserve_area);
    view.set_text(PAGE_FOLDER, state_.wizard.public_key_folder);
  } else {
    show_carrier(view, state_.settings.tm_use);
    view.set_text(PAGE_FOLDER, platform::to_wide(state_.settings.last_dir, platform::CodePage::utf8));
  }
  if (kind_ == Kind::two_component) {
    view.set_text(PAGE_TWO_MASTER_FILE, from_wizard ? state_.wizard.master_key_path
                                                    : platform::to_wide(state_.settings.mask, platform::CodePage::utf8));
    view.set_checked(PAGE_TWO_MASTER_INSTALLED, from_wizard ? state_.wizard.master_key_on_main_key : true);
  }
  // Comes after the identifier is set, because the list is filled for the identifier text the page
  // holds at this moment.
  FillKeyDriveList(view, PAGE_DRIVES, view.text(PAGE_IDENTIFIER));
  update_states(view);
  if (from_wizard) {
    // Cleared so that a page opened again starts from the settings and does not generate a second
    // time.
    state_.wizard.finished = false;
    view.post_command(common::id_ok);
  }
}

void CarrierPage::generate(common::DialogView& view) {
  const auto& operation =
      kind_ == Kind::one_component ? state_.operations.generate_one_component : state_.operations.generate_two_component;
  if (operation) operation(state_, view);
}

void CarrierPage::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice == common::Notice::text_changed && control == PAGE_IDENTIFIER) {
    // Typed by hand: the wizard's identifier follows, the printout's owner
    // texts no longer belong to it.
    state_.wizard.identifier = view.text(PAGE_IDENTIFIER);
    state_.owner = OwnerTexts();
    return;
  }
  if (notice != common::Notice::clicked) return;
  if (control == PAGE_CARRIER_FILE || control == PAGE_CARRIER_TABLET || control == token_radio()) {
    update_states(view);
  } else if (control == PAGE_FOLDER_BUTTON) {
    ChooseKeyFolder(view, PAGE_FOLDER);
  } else if (control == generate_button() || control == common::id_ok) {
    // Started from the tab sheet: only the public key file is written.
    if (control == generate_button()) state_.wizard.kind = 0;
    // OK leaves the kind alone: the command posted by on_init arrives this way and must keep the
    // wizard's choice of output.
    generate(view);
  } else if (control == identifier_button()) {
    if (state_.operations.run_identifier_dialog && state_.operations.run_identifier_dialog(state_))
      view.set_text(PAGE_IDENTIFIER, state_.wizard.identifier);
    // Refilled whether or not the dialog was accepted, from the text now in the field.
    FillKeyDriveList(view, PAGE_DRIVES, view.text(PAGE_IDENTIFIER));
  } else if (control == PAGE_ACTIVATE) {
    const auto& operation = kind_ == Kind::one_component ? state_.operations.activate_one_component
                                                         : state_.operations.activate_two_component;
    if (operation) operation(state_, view);
  } else if (control == common::id_cancel) {
    view.end(common::id_cancel);
  }
}

}  // namespace keygen
