/*
 * Moves the signature settings between the registry, the page's fields and the controls, with the
 * base page driving each step. Reading fills the fields and showing copies them out; a save takes
 * the controls back into the fields, probes the crypto library, then writes. The enabling rules
 * look at the radio buttons on screen and not at the fields, because a click changes only the
 * buttons until the next save. A probe that finds the library unusable ends the program before
 * anything is written, while a missing carrier driver only warns.
 */
#include "apps/settings/signing_page.h"

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tollend_core.h"
#include "common/dialog_paths.h"
#include "common/drive_choice.h"
#include "operations/files/core_text.h"

namespace settings {
namespace {

// The position of a button in its group is the number stored in the registry: for the carriers 0
// is the file, 1 the tablet and 2 the token. Reordering a list would change the meaning of values
// already saved.
constexpr std::initializer_list<int> protection = {SIGNING_KEY_PASSWORD, SIGNING_KEY_MASTER};
constexpr std::initializer_list<int> carriers = {SIGNING_CARRIER_FILE, SIGNING_CARRIER_TABLET, SIGNING_CARRIER_TOKEN};
constexpr std::initializer_list<int> formats = {SIGNING_FORMAT_OWN, SIGNING_FORMAT_PKCS7};
constexpr std::initializer_list<int> additions = {SIGNING_ADD_BUT_ROOT, SIGNING_ADD_ALL, SIGNING_ADD_COUNT};
constexpr char user_certs_default[] = "c:\\quillmark\\cert\\*.cer";
constexpr char closes[] = "\nПроверьте соответствующий параметр\n\nДальнейшая работа невозможна, приложение будет закрыто";

// A context opened to look for the carrier's driver, closed before the
// module that made it goes.
bool driver_found(const binding::CoreTable& core, int mode, int flag) {
  // The answer comes from the bits the core puts in flags, not from the return code. A context may
  // be opened along the way, so it is closed here before the result is returned.
  int flags = 0;
  cr_handle context = 0;
  core.init(mode, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  if (context != 0) core.cr_uninit(context);
  return (flags & flag) != 0;
}

}  // namespace

CTestSignDlg::CTestSignDlg(TollendState& state)
    : SettingsPage(state, {L"Параметры создания ЭП были сохранены в реестре", true}, true) {}

bool CTestSignDlg::read(operations::SettingsReader& reader, common::DialogView&) {
  std::string dll_path;
  if (!reader.text("dll_path", dll_path, true)) return false;
  keep_library_paths(state_, dll_path);
  if (!reader.number("tm_use", tm_use_, true)) return false;
  // These fallbacks must be assigned before the optional reads, whose results are ignored. Only
  // dll_path, tm_use and dev_sys are required and can end the reading early.
  use_sertif_ = 0;
  add_data_to_cms_ = 0;
  cert_add_ = 0;
  num_cert_add_ = 2;
  use_mask_ = 0;
  reader.number("use_sertif", use_sertif_, false);
  reader.number("add_data_to_cms", add_data_to_cms_, false);
  reader.number("cert_add", cert_add_, false);
  reader.number("num_cert_add", num_cert_add_, false);
  reader.number("use_mask", use_mask_, false);
  if (reader.text("dll_path", dll_path, false)) keep_library_paths(state_, dll_path);
  sertif_def_ = "N 1";
  path_user_cert_ = user_certs_default;
  reader.text("sertif_def", sertif_def_, false);
  reader.text("path_user_cert", path_user_cert_, false);
  if (!reader.text("dev_sys", dev_sys_, true)) return false;
  mask_ = std::string(default_folder) + "mask.key";
  reader.text("mask", mask_, false);
  return true;
}

void CTestSignDlg::show_values(common::DialogView& view) {
  set_radio(view, protection, use_mask_);
  set_edit(view, SIGNING_MASK, mask_);
  set_radio(view, carriers, tm_use_);
  set_edit(view, SIGNING_KEY_FILE, dev_sys_);
  set_radio(view, formats, use_sertif_);
  set_slot(view, SIGNING_CA_SLOT, sertif_def_);
  set_edit(view, SIGNING_USER_CERTS, path_user_cert_);
  set_radio(view, additions, cert_add_);
  set_number(view, SIGNING_COUNT, num_cert_add_);
  set_check(view, SIGNING_ATTACH_DATA, add_data_to_cms_);
}

void CTestSignDlg::take_values(common::DialogView& view) {
  // radio_of gives -1 when no button of the group is checked, and the field then holds that -1.
  use_mask_ = radio_of(view, protection);
  mask_ = edit_text(view, SIGNING_MASK);
  tm_use_ = radio_of(view, carriers);
  dev_sys_ = edit_text(view, SIGNING_KEY_FILE);
  use_sertif_ = radio_of(view, formats);
  sertif_def_ = combo_text(view, SIGNING_CA_SLOT);
  path_user_cert_ = edit_text(view, SIGNING_USER_CERTS);
  cert_add_ = radio_of(view, additions);
  num_cert_add_ = number_of(view, SIGNING_COUNT);
  add_data_to_cms_ = check_of(view, SIGNING_ATTACH_DATA);
}

void CTestSignDlg::carrier_rule(common::DialogView& view) {
  enable_all(view, {SIGNING_KEY_FILE, SIGNING_KEY_CHOOSE}, radio_of(view, carriers) == 0);
}

void CTestSignDlg::master_key_rule(common::DialogView& view, bool forced) {
  // Only a click or the defaults force the choice back to the password. The buttons are set before
  // the mask controls are decided: clicking the master key without encryption returns the group to
  // 0, so the test for 1 below fails and the mask controls go grey.
  if (forced && state_.encryption == encryption_absent) {
    set_radio(view, protection, 0);
    view.enable(SIGNING_KEY_MASTER, false);
  }
  enable_all(view, {SIGNING_MASK, SIGNING_MASK_CHOOSE}, radio_of(view, protection) == 1);
}

void CTestSignDlg::count_rule(common::DialogView& view) {
  const bool pkcs7 = radio_of(view, formats) == 1;
  // The count has a meaning only for PKCS#7 with the third addition, index 2; either condition
  // failing disables the field and its spin control.
  enable_all(view, {SIGNING_COUNT, SIGNING_COUNT_SPIN}, pkcs7 && radio_of(view, additions) == 2);
}

void CTestSignDlg::format_rule(common::DialogView& view) {
  const bool pkcs7 = radio_of(view, formats) == 1;
  enable_all(view,
             {SIGNING_CA_SLOT, SIGNING_TEXT_1076, SIGNING_TEXT_1075, SIGNING_TEXT_1112, SIGNING_TEXT_1124,
              SIGNING_USER_CERTS, SIGNING_USER_CERTS_CHOOSE, SIGNING_GROUP_1110, SIGNING_ADD_BUT_ROOT, SIGNING_ADD_ALL,
              SIGNING_ADD_COUNT, SIGNING_ATTACH_DATA},
             pkcs7);
  // The count and its spin control are not in the list above, since they also depend on the chosen
  // addition.
  count_rule(view);
  // When the libraries fail the check, the format goes back to 0 and the rule runs once more to
  // disable the PKCS#7 controls. That second pass sees pkcs7 false, skips the check and so ends
  // the recursion.
  if (pkcs7 && !CheckPkcs7Libraries(view, state_)) {
    set_radio(view, formats, 0);
    format_rule(view);
  }
}

void CTestSignDlg::apply_rules(common::DialogView& view) {
  carrier_rule(view);
  format_rule(view);
  master_key_rule(view, false);
  // This has to come after master_key_rule, which enables the mask controls when the stored choice
  // is 1. The stored choice stays visible here, only disabled.
  if (IsEncryptionSupported() == encryption_absent)
    enable_all(view, {SIGNING_KEY_MASTER, SIGNING_MASK, SIGNING_MASK_CHOOSE}, false);
}

bool CTestSignDlg::before_write(common::DialogView& view) {
  const platform::LibraryHandle module = common::LoadCryptoCore(wide(state_.dll_path));
  if (module == nullptr) {
    show_error(view, std::string("Не могу найти библиотеку zarn_adm.dll") + closes);
    state_.close_program();
    return false;
  }
  binding::CoreTable core;
  binding::look_up_core(module, core);
  // Either init function is enough, but cr_uninit is required because the probes below close their
  // contexts with it.
  if ((core.cr_init == nullptr && core.cr_init3 == nullptr) || core.cr_uninit == nullptr) {
    platform::free_library(module);
    show_error(view, std::string("Ошибка библиотеки zarn_adm.dll (нет функции cr_init)") + closes);
    state_.close_program();
    return false;
  }
  int flags = 0;
  cr_handle probe = 0;
  const std::string folder = operations::core_path(library_folder(state_.dll_path));
  // Neither the return code nor the flags of this call are looked at, so its outcome does not stop
  // the save; a context it opened is closed at once.
  core.init_zarn4(folder.c_str(), 0, nullptr, nullptr, "", nullptr, nullptr, &flags, &probe, nullptr, 0, nullptr);
  if (probe != 0) core.cr_uninit(probe);
  // The carrier's index is also the mode passed to the probe, 1 here and 2 for the token. The save
  // goes on after the warning.
  if (tm_use_ == 1 && !driver_found(core, 1, CR_INIT_FLAG_TOUCH_MEMORY))
    view.message_box(L"Не найден драйвер идентификатора TouchMemory.\n\nДля формирования электронной подписи с "
                     L"помощью идентификатора TouchMemory установите драйвер.",
                     L"Предупреждение", platform::MessageIcon::warning);
  if (tm_use_ == 2 && !driver_found(core, 2, CR_INIT_FLAG_TOKEN))
    view.message_box(L"Не могу найти драйвер Fobrix!!!\n\nЕсли вы не планируете пользоваться Fobrix\nдля чтения "
                     L"ключа подписи\nто уберите соответствующий флажок",
                     L"Предупреждение", platform::MessageIcon::warning);
  // The table's functions live in this module, so it can be released only after the last probe.
  platform::free_library(module);
  return true;
}

bool CTestSignDlg::write(ParameterWrites& writes, common::DialogView&) {
  // extsgn is derived from the format: 0 for the own format, 1 for PKCS#7. Both numbers are
  // already written when the media check below refuses a key file.
  if (!writes.number("use_sertif", use_sertif_) || !writes.number("extsgn", use_sertif_ != 0 ? 1 : 0)) return false;
  if (tm_use_ == 0 && common::CheckRemovableMedia(nullptr, wide(dev_sys_), state_.drive_type) != 0) return false;
  return writes.text("dev_sys", dev_sys_) && writes.text("mask", mask_) && writes.number("use_mask", use_mask_) &&
         writes.number("tm_use", tm_use_) && writes.number("cert_add", cert_add_) &&
         writes.number("num_cert_add", num_cert_add_) && writes.text("sertif_def", sertif_def_) &&
         writes.text("path_user_cert", path_user_cert_) && writes.number("add_data_to_cms", add_data_to_cms_);
}

// The format and the attached-data flag keep their values, and default_rules accordingly runs only
// the carrier and protection rules.
void CTestSignDlg::set_defaults(common::DialogView&) {
  dev_sys_ = "a:\\sign.key";
  mask_ = std::string(default_folder) + "mask.key";
  use_mask_ = 0;
  sertif_def_ = "N 1";
  path_user_cert_ = user_certs_default;
  tm_use_ = 0;
  cert_add_ = 0;
  num_cert_add_ = 2;
}

void CTestSignDlg::default_rules(common::DialogView& view) {
  carrier_rule(view);
  master_key_rule(view, true);
}

void CTestSignDlg::on_control(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  switch (control) {
    case SIGNING_CARRIER_FILE:
    case SIGNING_CARRIER_TABLET:
    case SIGNING_CARRIER_TOKEN:
      return carrier_rule(view);
    case SIGNING_KEY_PASSWORD:
    case SIGNING_KEY_MASTER:
      return master_key_rule(view, true);
    case SIGNING_FORMAT_OWN:
    case SIGNING_FORMAT_PKCS7:
      return format_rule(view);
    case SIGNING_ADD_BUT_ROOT:
    case SIGNING_ADD_ALL:
    case SIGNING_ADD_COUNT:
      return count_rule(view);
    case SIGNING_MASK_CHOOSE:
      return choose_file(view, SIGNING_MASK);
    case SIGNING_KEY_CHOOSE:
      return choose_file(view, SIGNING_KEY_FILE);
    case SIGNING_USER_CERTS_CHOOSE:
      return choose_file(view, SIGNING_USER_CERTS);
    default:
      return;
  }
}

}  // namespace settings
