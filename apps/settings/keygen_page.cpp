/*
 * Edits the key generation settings and starts the computing of the control value. The wizard flag
 * and the two template paths are stored in the registry; the file and the place for the control
 * value live only in the page. Reading, choosing a file and setting defaults also copy the
 * template paths into the shared state, where card printing finds them.
 */
#include "apps/settings/keygen_page.h"

#include "apps/settings/control_value_write.h"
#include "apps/settings/resources/tollend.rh"

namespace settings {
namespace {

// The index in this list is cast to ValuePlace in on_control, so the order here must match that
// type's values.
constexpr std::initializer_list<int> value_places = {KEYGEN_VALUE_TO_FILE, KEYGEN_VALUE_TO_TABLET,
                                                     KEYGEN_VALUE_TO_TOKEN};

}  // namespace

CFerrow::CFerrow(TollendState& state)
    : SettingsPage(state, {L"Параметры генерации ключей были сохранены в реестре", false, false}),
      value_file_(std::string(default_folder) + "sign.dat") {}

bool CFerrow::read(operations::SettingsReader& reader, common::DialogView&) {
  // Set before the read, whose result is ignored: a missing flag does not stop the page.
  use_wizard_ = 1;
  reader.number("use_wizard", use_wizard_, false);
  // Unlike the other two values this one is required; without it on_init shows no values.
  if (!reader.text("shablon", shablon_, true)) return false;
  state_.key_card_template = shablon_;
  // Stands in the edit as the template's path when none is stored.
  shab_cert_ = "не задан шаблон сертификатов";
  reader.text("shab_cert", shab_cert_, false);
  state_.cert_card_template = shab_cert_;
  return true;
}

void CFerrow::show_values(common::DialogView& view) {
  set_check(view, KEYGEN_USE_WIZARD, use_wizard_);
  set_edit(view, KEYGEN_KEY_CARD, shablon_);
  set_edit(view, KEYGEN_CERT_CARD, shab_cert_);
  set_edit(view, KEYGEN_VALUE_FILE, value_file_);
  set_radio(view, value_places, value_place_);
}

void CFerrow::take_values(common::DialogView& view) {
  use_wizard_ = check_of(view, KEYGEN_USE_WIZARD);
  shablon_ = edit_text(view, KEYGEN_KEY_CARD);
  shab_cert_ = edit_text(view, KEYGEN_CERT_CARD);
  value_file_ = edit_text(view, KEYGEN_VALUE_FILE);
  value_place_ = radio_of(view, value_places);
}

bool CFerrow::write(ParameterWrites& writes, common::DialogView&) {
  return writes.number("use_wizard", use_wizard_) && writes.text("shablon", shablon_) &&
         writes.text("shab_cert", shab_cert_);
}

void CFerrow::set_defaults(common::DialogView& view) {
  // Neither value has a default. They are taken from the controls first, because
  // SettingsPage::defaults calls show_values next and would put the older members over the user's
  // input.
  value_file_ = edit_text(view, KEYGEN_VALUE_FILE);
  value_place_ = radio_of(view, value_places);
  use_wizard_ = 1;
  shablon_ = std::string(default_folder) + "shablon.rtf";
  shab_cert_ = std::string(default_folder) + "shab_cert.rtf";
  state_.key_card_template = shablon_;
  state_.cert_card_template = shab_cert_;
}

void CFerrow::on_control(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  switch (control) {
    case KEYGEN_KEY_CARD_CHOOSE:
      choose_file(view, KEYGEN_KEY_CARD);
      state_.key_card_template = edit_text(view, KEYGEN_KEY_CARD);
      return;
    case KEYGEN_CERT_CARD_CHOOSE:
      choose_file(view, KEYGEN_CERT_CARD);
      state_.cert_card_template = edit_text(view, KEYGEN_CERT_CARD);
      return;
    case KEYGEN_VALUE_FILE_CHOOSE:
      return choose_file(view, KEYGEN_VALUE_FILE);
    case KEYGEN_COMPUTE: {
      // With no button checked radio_of gives -1, which is taken as the first place, the file.
      const int place = radio_of(view, value_places);
      return ComputeControlValue(view, state_, edit_text(view, KEYGEN_VALUE_FILE),
                                 static_cast<ValuePlace>(place < 0 ? 0 : place));
    }
    default:
      return;
  }
}

}  // namespace settings
