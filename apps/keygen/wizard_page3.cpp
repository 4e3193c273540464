/*
 * Turns the owner's data, the code and a serial into a key identifier that follows the typing.
 * Opening the page loads the saved fields and looks up the serial for the code; edits then
 * recompose the identifier field. Next and OK both save first and check afterwards, differing in
 * the set of checks and in what they mark in the shared state. The identifier dialog drives the
 * same page through its own view.
 */
#include "apps/keygen/wizard_page3.h"

#include <optional>

#include "apps/keygen/key_serial.h"
#include "common/registry_params.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

// Ties an edit to the name of its saved parameter. The name serves for reading and writing alike,
// so a changed one would lose touch with data already saved.
struct SavedField {
  int control;
  const char* old_name;
};
// Serial and identifier are absent: the first has its own storage by code, the second is composed.
constexpr SavedField saved_fields[] = {
    {PAGE3_FAMILY, "m_FAMILY"}, {PAGE3_NAME, "m_NAME"},   {PAGE3_PATRONYMIC, "m_OTCH"},
    {PAGE3_POSITION, "m_DOLZH"}, {PAGE3_ORGANISATION, "m_ORGAN"}, {PAGE3_CODE, "m_KOD_ORGAN"},
};

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

}  // namespace

const CWizardPage3::Limit CWizardPage3::limits[8] = {
    {PAGE3_FAMILY, 50},       {PAGE3_NAME, 50}, {PAGE3_PATRONYMIC, 50}, {PAGE3_POSITION, 100},
    {PAGE3_ORGANISATION, 100}, {PAGE3_CODE, 6},  {PAGE3_SERIAL, 4},      {PAGE3_IDENTIFIER, 32},
};

void CWizardPage3::on_init(common::DialogView& view) {
  common::ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  for (const SavedField& field : saved_fields) {
    // Declared inside the loop, so one field's text cannot carry over into the next.
    std::string value;
    common::ReeReadParam(machine, user, field.old_name, &value, nullptr);
    view.set_text(field.control, wide(value));
  }
  common::ReeClose(&machine, &user);
  // Must follow the loop, because the serial is looked up by the code just put in its field. With
  // none stored the field starts empty, whereas typing a code offers "1".
  view.set_text(PAGE3_SERIAL, ReadKeySerial(view.text(PAGE3_CODE)).value_or(std::wstring()));
  compose(view);
}

void CWizardPage3::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::text_changed) return;
  switch (control) {
    case PAGE3_CODE:
      // Set before compose, which reads the serial back from its field.
      view.set_text(PAGE3_SERIAL, ReadKeySerial(view.text(PAGE3_CODE)).value_or(L"1"));
      compose(view);
      break;
    case PAGE3_FAMILY:
    case PAGE3_NAME:
    case PAGE3_PATRONYMIC:
    case PAGE3_POSITION:
    case PAGE3_ORGANISATION:
    case PAGE3_SERIAL:
      compose(view);
      break;
    // Changes of the identifier field end here, so the text compose writes there does not start
    // another round.
    default:
      break;
  }
}

// The organisation takes no part in the identifier; it is saved and copied to the owner data by
// save.
void CWizardPage3::compose(common::DialogView& view) {
  OwnerData owner{view.text(PAGE3_FAMILY),   view.text(PAGE3_NAME), view.text(PAGE3_PATRONYMIC),
                  view.text(PAGE3_POSITION), view.text(PAGE3_CODE), view.text(PAGE3_SERIAL)};
  state_.page_code = normalised_code(owner.code);
  view.set_text(PAGE3_IDENTIFIER, ComposeKeyIdentifier(owner));
}

void CWizardPage3::save(common::DialogView& view) {
  common::ReeKey user = nullptr;
  // Asks for the user's key alone, though on_init reads with the machine's key as well. If it
  // cannot be opened, the serial and the state below are still updated.
  if (common::ReeOpenWrite(nullptr, &user) == 0) {
    for (const SavedField& field : saved_fields)
      common::ReeWriteParam(nullptr, user, field.old_name, utf8(view.text(field.control)).c_str(), nullptr);
    common::ReeClose(nullptr, &user);
  }
  WriteKeySerial(view.text(PAGE3_SERIAL), view.text(PAGE3_CODE));
  state_.page_code = normalised_code(view.text(PAGE3_CODE));
  state_.owner.full_name = view.text(PAGE3_FAMILY) + L" " + view.text(PAGE3_NAME) + L" " + view.text(PAGE3_PATRONYMIC);
  state_.owner.position = view.text(PAGE3_POSITION);
  state_.owner.organisation = view.text(PAGE3_ORGANISATION);
}

bool CWizardPage3::checked(common::DialogView& view, CheckSet set) {
  const std::wstring problem = key_identifier_problem(view.text(PAGE3_IDENTIFIER), set);
  if (problem.empty()) return true;
  view.message_box(problem, identifier_error_caption, platform::MessageIcon::error);
  return false;
}

bool CWizardPage3::on_wizard_next(common::DialogView& view) {
  // Saving comes before the check, so what was typed is kept even when the identifier is refused.
  // The identifier and the ready flag are set only after it passes.
  save(view);
  if (!checked(view, CheckSet::wizard)) return false;
  state_.owner_record_ready = true;
  state_.wizard.identifier = view.text(PAGE3_IDENTIFIER);
  return true;
}

// Unlike Next, leaves owner_record_ready as it was.
bool CWizardPage3::on_ok(common::DialogView& view) {
  save(view);
  if (!checked(view, CheckSet::identifier_dialog)) return false;
  state_.wizard.identifier = view.text(PAGE3_IDENTIFIER);
  return true;
}

void CDialogForSheet::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  if (control == IDENTIFIER_SAVE) {
    // Clearing first makes a non-empty identifier proof that this press stored one. After a
    // refused check the dialog stays open, and a cancel then leaves the identifier empty.
    state_.wizard.identifier.clear();
    page_.on_ok(page_view_);
    if (!state_.wizard.identifier.empty()) view.end(common::id_ok);
  } else if (control == common::id_cancel) {
    view.end(common::id_cancel);
  }
}

}  // namespace keygen
