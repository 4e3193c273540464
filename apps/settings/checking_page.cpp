/*
 * Carries the signature checking parameters between the stored settings, the members and the
 * dialog's controls. read fills the members and after_read binds the core; show_values puts the
 * members on the dialog, take_values brings them back, and write stores them. The enabling rules
 * look at the controls and not at the members, so they have to run after the controls are set.
 */
#include "apps/settings/checking_page.h"

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tollend_core.h"

namespace settings {
namespace {

// A button's place in its list is the number stored for it: in `formats` 0 is the own format and 1
// is PKCS#7. Reordering a list would change the meaning of settings already saved.
constexpr std::initializer_list<int> value_places = {CHECKING_VALUE_TABLET, CHECKING_VALUE_FILE, CHECKING_VALUE_TOKEN};
constexpr std::initializer_list<int> counts = {CHECKING_ALL, CHECKING_AT_MOST};
constexpr std::initializer_list<int> formats = {CHECKING_FORMAT_OWN, CHECKING_FORMAT_PKCS7};

}  // namespace

CTollendDlg::CTollendDlg(TollendState& state) : SettingsPage(state, {L"Параметры проверки ЭП были сохранены в реестре"}) {}

bool CTollendDlg::read(operations::SettingsReader& reader, common::DialogView&) {
  std::string dll_path;
  if (!reader.text("dll_path", dll_path, true)) return false;
  // after_read binds the core from state_.dll_path, so the path read here has to reach the state
  // first.
  keep_library_paths(state_, dll_path);
  if (!reader.number("numof_sign", numof_sign_, true) || !reader.number("check_admin", check_admin_, true) ||
      !reader.number("check_admin_use_tm", check_admin_use_tm_, true) || !reader.number("all_sign", all_sign_, true))
    return false;
  // Without a checking format of its own, the signing format's, else 0.
  operations::SettingsReader quiet([](const char*) {});
  // The reader has an empty report function: a missing use_sertif_check is an accepted case that
  // must neither show an error nor end read.
  if (!quiet.number("use_sertif_check", use_sertif_check_, true)) {
    use_sertif_check_ = 0;
    quiet.number("use_sertif", use_sertif_check_, false);
  }
  return reader.text("publman", publman_, true) && reader.number("check_signdat", check_signdat_, true) &&
         reader.text("operator", operator_, true);
}

bool CTollendDlg::after_read(common::DialogView& view) {
  if (BindCoreForSettings(nullptr, state_.dll_path, state_) == 0) return true;
  library_failed(view);
  return false;
}

void CTollendDlg::show_values(common::DialogView& view) {
  set_edit(view, CHECKING_OPERATOR, operator_);
  set_edit(view, CHECKING_BASE, publman_);
  set_check(view, CHECKING_SIGNDAT, check_signdat_);
  set_check(view, CHECKING_ADMIN, check_admin_);
  set_radio(view, value_places, check_admin_use_tm_);
  set_radio(view, counts, all_sign_);
  set_number(view, CHECKING_COUNT, numof_sign_);
  set_radio(view, formats, use_sertif_check_);
  // Kept in step with the buttons set by the program, so that format_clicked compares the next
  // click with what is really shown.
  shown_format_ = use_sertif_check_;
}

void CTollendDlg::take_values(common::DialogView& view) {
  operator_ = edit_text(view, CHECKING_OPERATOR);
  publman_ = edit_text(view, CHECKING_BASE);
  check_signdat_ = check_of(view, CHECKING_SIGNDAT);
  check_admin_ = check_of(view, CHECKING_ADMIN);
  check_admin_use_tm_ = radio_of(view, value_places);
  all_sign_ = radio_of(view, counts);
  numof_sign_ = number_of(view, CHECKING_COUNT);
  use_sertif_check_ = radio_of(view, formats);
}

// PKCS#7 disables the whole group. With the own format, CHECKING_SIGNDAT opens the base and the
// CHECKING_ADMIN box, and the three places need both boxes: with the first checked and the second
// not, the base can be edited but the places cannot.
void CTollendDlg::dependency_rule(common::DialogView& view) {
  const std::initializer_list<int> places = value_places;
  if (radio_of(view, formats) == 1) {
    enable_all(view, {CHECKING_SIGNDAT, CHECKING_BASE, CHECKING_BASE_CHOOSE, CHECKING_ADMIN, CHECKING_TEXT_1053}, false);
    enable_all(view, places, false);
    return;
  }
  enable_all(view, {CHECKING_SIGNDAT, CHECKING_BASE, CHECKING_BASE_CHOOSE}, true);
  const bool signdat = view.checked(CHECKING_SIGNDAT);
  // Must come after the call that enables the base controls, because this one has the last word on
  // them.
  enable_all(view, {CHECKING_BASE, CHECKING_BASE_CHOOSE, CHECKING_ADMIN, CHECKING_TEXT_1053}, signdat);
  enable_all(view, places, signdat && view.checked(CHECKING_ADMIN));
}

void CTollendDlg::count_rule(common::DialogView& view) {
  enable_all(view, {CHECKING_COUNT, CHECKING_COUNT_SPIN}, radio_of(view, counts) == 1);
}

void CTollendDlg::apply_rules(common::DialogView& view) {
  dependency_rule(view);
  count_rule(view);
}

void CTollendDlg::format_clicked(common::DialogView& view) {
  const int chosen = radio_of(view, formats);
  // The libraries are checked only on the change from 0 to 1. If the check fails, the button goes
  // back to 0 and shown_format_ becomes 0 too, so the next click on PKCS#7 checks again; a click
  // while it is already 1 does not.
  if (shown_format_ == 0 && chosen == 1 && !CheckPkcs7Libraries(view, state_)) set_radio(view, formats, 0);
  shown_format_ = radio_of(view, formats);
  dependency_rule(view);
}

// The chain stops at the first write that fails, and the later ones are not tried. extsgn_check
// takes the same number as use_sertif_check, so the two are to be changed together.
bool CTollendDlg::write(ParameterWrites& writes, common::DialogView&) {
  return writes.text("operator", operator_) && writes.text("publman", publman_) &&
         writes.number("check_signdat", check_signdat_) && writes.number("check_admin", check_admin_) &&
         writes.number("check_admin_use_tm", check_admin_use_tm_) && writes.number("all_sign", all_sign_) &&
         writes.number("use_sertif_check", use_sertif_check_) && writes.number("extsgn_check", use_sertif_check_) &&
         writes.number("numof_sign", numof_sign_);
}

void CTollendDlg::set_defaults(common::DialogView&) {
  operator_ = "Фамилия, инициалы оператора подписи";
  publman_ = std::string(default_folder) + "publman.key";
  check_signdat_ = 0;
  // On while check_signdat_ is off: with these values shown, dependency_rule leaves the box
  // checked but disabled until CHECKING_SIGNDAT is checked.
  check_admin_ = 1;
  all_sign_ = 0;
  use_sertif_check_ = 0;
  check_admin_use_tm_ = 0;
  numof_sign_ = 2;
}

void CTollendDlg::default_rules(common::DialogView& view) { dependency_rule(view); }

void CTollendDlg::on_control(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  switch (control) {
    case CHECKING_FORMAT_OWN:
    case CHECKING_FORMAT_PKCS7:
      return format_clicked(view);
    case CHECKING_SIGNDAT:
    case CHECKING_ADMIN:
      return dependency_rule(view);
    case CHECKING_ALL:
    case CHECKING_AT_MOST:
      return count_rule(view);
    case CHECKING_BASE_CHOOSE:
      return choose_file(view, CHECKING_BASE);
    default:
      return;
  }
}

}  // namespace settings
