/*
 * Moves nine symmetric-encryption settings between the settings reader, the fields of CCryptoDlg,
 * the page's controls and the parameter writer. read fills the fields and show_values puts them in
 * the controls; take_values brings them back and write saves them, so an edit is saved only if
 * take_values ran before write. A click handled by on_control changes controls, not fields.
 */
#include "apps/settings/encryption_page.h"

#include "apps/settings/resources/tollend.rh"

namespace settings {
namespace {

// The order within a pair matters: the first radio means a non-zero flag, so swapping the two ids
// would invert the saved value.
constexpr std::initializer_list<int> asks = {CRYPT_ASK_NUMBER, CRYPT_FIXED_NUMBER};
constexpr std::initializer_list<int> cry_names = {CRYPT_EXT_CRY, CRYPT_EXT_SAME};
constexpr std::initializer_list<int> decry_names = {DECRYPT_EXT_DECRY, DECRYPT_EXT_SAME};

// A saved flag of 5 picks the first radio, and flag_of_radios then gives 1, so a pass through the
// page reduces it to 1 or 0.
void set_flag_radios(common::DialogView& view, std::initializer_list<int> pair, int flag) {
  set_radio(view, pair, flag != 0 ? 0 : 1);
}

int flag_of_radios(common::DialogView& view, std::initializer_list<int> pair) { return radio_of(view, pair) == 0 ? 1 : 0; }

void choose_folder(common::DialogView& view, int edit) {
  const auto folder = view.pick_folder(L"Choose a folder");
  // A cancelled or empty choice leaves the folder already in the edit.
  if (folder && !folder->empty()) view.set_text(edit, *folder);
}

}  // namespace

CCryptoDlg::CCryptoDlg(TollendState& state)
    : SettingsPage(state, {L"Параметры симметричного шифрования были сохранены в реестре"}) {}

bool CCryptoDlg::read(operations::SettingsReader& reader, common::DialogView&) {
  // The results of the six optional reads are ignored, so their fields are cleared first to drop
  // what an earlier read left.
  cry_ext_ = decry_ext_ = cry_use_dir_ = decry_use_dir_ = 0;
  cry_dir_ext_.clear();
  decry_dir_ext_.clear();
  reader.number("cry_ext", cry_ext_, false);
  reader.number("decry_ext", decry_ext_, false);
  reader.number("cry_use_dir", cry_use_dir_, false);
  reader.number("decry_use_dir", decry_use_dir_, false);
  reader.text("cry_dir_ext", cry_dir_ext_, false);
  reader.text("decry_dir_ext", decry_dir_ext_, false);
  // These three are required: the first that fails ends the chain, and the ones after it are not
  // read.
  return reader.text("skey", skey_, true) && reader.number("ask_number", ask_number_, true) &&
         reader.number("cr_number", cr_number_, true);
}

void CCryptoDlg::show_values(common::DialogView& view) {
  set_flag_radios(view, cry_names, cry_ext_);
  set_flag_radios(view, decry_names, decry_ext_);
  set_check(view, CRYPT_USE_DIR, cry_use_dir_);
  set_check(view, DECRYPT_USE_DIR, decry_use_dir_);
  set_edit(view, CRYPT_DIR, cry_dir_ext_);
  set_edit(view, DECRYPT_DIR, decry_dir_ext_);
  set_edit(view, CRYPT_KEY_FILE, skey_);
  set_flag_radios(view, asks, ask_number_);
  set_number(view, CRYPT_NUMBER, cr_number_);
}

void CCryptoDlg::take_values(common::DialogView& view) {
  cry_ext_ = flag_of_radios(view, cry_names);
  decry_ext_ = flag_of_radios(view, decry_names);
  cry_use_dir_ = check_of(view, CRYPT_USE_DIR);
  decry_use_dir_ = check_of(view, DECRYPT_USE_DIR);
  cry_dir_ext_ = edit_text(view, CRYPT_DIR);
  decry_dir_ext_ = edit_text(view, DECRYPT_DIR);
  skey_ = edit_text(view, CRYPT_KEY_FILE);
  ask_number_ = flag_of_radios(view, asks);
  cr_number_ = number_of(view, CRYPT_NUMBER);
}

void CCryptoDlg::apply_rules(common::DialogView& view) {
  // The state comes from the controls, not the fields, so on_control can call this right after a
  // click without take_values.
  enable_all(view, {CRYPT_DIR, CRYPT_DIR_CHOOSE}, view.checked(CRYPT_USE_DIR));
  enable_all(view, {DECRYPT_DIR, DECRYPT_DIR_CHOOSE}, view.checked(DECRYPT_USE_DIR));
  enable_all(view, {CRYPT_NUMBER, CRYPT_NUMBER_SPIN}, view.checked(CRYPT_FIXED_NUMBER));
}

bool CCryptoDlg::write(ParameterWrites& writes, common::DialogView&) {
  // The chain stops at the first failed write, and the settings after it are not attempted.
  return writes.number("cry_ext", cry_ext_) && writes.number("decry_ext", decry_ext_) &&
         writes.number("cry_use_dir", cry_use_dir_) && writes.number("decry_use_dir", decry_use_dir_) &&
         writes.text("cry_dir_ext", cry_dir_ext_) && writes.text("decry_dir_ext", decry_dir_ext_) &&
         writes.text("skey", skey_) && writes.number("ask_number", ask_number_) &&
         writes.number("cr_number", cr_number_);
}

void CCryptoDlg::set_defaults(common::DialogView&) {
  // Only fields are set here; show_values has to run for the controls to follow.
  skey_ = std::string(default_folder) + "skl00001.001";
  ask_number_ = cry_ext_ = decry_ext_ = 1;
  cr_number_ = 1;
  cry_dir_ext_ = std::string(default_folder) + "CryDir";
  decry_dir_ext_ = std::string(default_folder) + "DecryDir";
}

void CCryptoDlg::on_control(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  switch (control) {
    case CRYPT_USE_DIR:
    case DECRYPT_USE_DIR:
    case CRYPT_ASK_NUMBER:
    case CRYPT_FIXED_NUMBER:
      return apply_rules(view);
    case CRYPT_KEY_CHOOSE:
      return choose_file(view, CRYPT_KEY_FILE);
    case CRYPT_DIR_CHOOSE:
      return choose_folder(view, CRYPT_DIR);
    case DECRYPT_DIR_CHOOSE:
      return choose_folder(view, DECRYPT_DIR);
    default:
      return;
  }
}

}  // namespace settings
