/*
 * Edits the log, main-key location and stop-list settings, and starts the copy to a carrier, the
 * stop-list check and the version display. read puts the main key's folder and the library folder
 * straight into their controls, while show_values fills the others from the fields; take_values
 * gathers the controls for write. The encryption support found in read stays in the shared state,
 * where apply_rules uses it to hide the main-key controls and after_write to notice a changed
 * library.
 */
#include "apps/settings/general_page.h"

#include "apps/settings/gkuz_copy.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/stop_list_check.h"
#include "apps/settings/tollend_core.h"
#include "apps/settings/version_dll.h"
#include "common/dialog_paths.h"
#include "common/drive_choice.h"

namespace settings {
namespace {

constexpr char restart_warning[] =
    "Изменилась библиотека подписи!\n\nВыйдите из программы Tollend\nи запустите ее еще раз";

}  // namespace

COpisDlg::COpisDlg(TollendState& state) : SettingsPage(state, {L"Общие параметры были сохранены в реестре"}, true) {}

bool COpisDlg::read(operations::SettingsReader& reader, common::DialogView& view) {
  // after_write compares against this answer, so it has to be taken before the settings are
  // written.
  state_.encryption = IsEncryptionSupported(&state_.core_version);
  stop_list_.clear();
  reader.text("stop_list", stop_list_, false);
  // A value that does not begin with N, an empty one included, is replaced by "N 1".
  if (stop_list_.empty() || stop_list_[0] != 'N') stop_list_ = "N 1";
  reader.number("use_stop_list", use_stop_list_, false);
  // The fallback is put in before the optional read, whose result is ignored.
  sertif_crl_ = "N 1";
  reader.text("sertif_crl", sertif_crl_, false);
  std::string gk_db3;
  if (!reader.text("gk_db3", gk_db3, true)) return false;
  gkuz_folder_ = library_folder(gk_db3);
  // When filling returns non-zero the combo is emptied, and the saved folder added below is then
  // its only item.
  if (common::FillDriveCombo(view, GENERAL_GKUZ_FOLDER, true, L"", state_.drive_type) != 0)
    view.clear_items(GENERAL_GKUZ_FOLDER);
  // The saved folder becomes an item of its own and is selected, so it shows even when it is not
  // among the listed drives.
  view.select(GENERAL_GKUZ_FOLDER, view.add_item(GENERAL_GKUZ_FOLDER, wide(gkuz_folder_)));
  std::string dll_path;
  if (!reader.number("tm_gkuz", tm_gkuz_, true) || !reader.text("dll_path", dll_path, true)) return false;
  keep_library_paths(state_, dll_path);
  // Shown only: no field holds this folder, and take_values does not read it back.
  set_edit(view, GENERAL_LIBRARY_FOLDER, library_folder(dll_path));
  return reader.text("log_file", log_file_, true) && reader.number("log_use", log_use_, true);
}

void COpisDlg::show_values(common::DialogView& view) {
  set_edit(view, GENERAL_LOG_FILE, log_file_);
  set_check(view, GENERAL_LOG_USE, log_use_);
  // tm_gkuz_ is the index within the pair, 0 for the removable drive and 1 for the key's own
  // carrier, so take_values must list the radios in the same order.
  set_radio(view, {GENERAL_GKUZ_REMOVABLE, GENERAL_GKUZ_WITH_KEY}, tm_gkuz_);
  set_check(view, GENERAL_USE_STOP_LIST, use_stop_list_);
  set_slot(view, GENERAL_STOP_LIST, stop_list_);
  set_slot(view, GENERAL_STOP_CERTS, sertif_crl_);
}

void COpisDlg::take_values(common::DialogView& view) {
  log_file_ = edit_text(view, GENERAL_LOG_FILE);
  log_use_ = check_of(view, GENERAL_LOG_USE);
  tm_gkuz_ = radio_of(view, {GENERAL_GKUZ_REMOVABLE, GENERAL_GKUZ_WITH_KEY});
  gkuz_folder_ = combo_text(view, GENERAL_GKUZ_FOLDER);
  use_stop_list_ = check_of(view, GENERAL_USE_STOP_LIST);
  stop_list_ = combo_text(view, GENERAL_STOP_LIST);
  sertif_crl_ = combo_text(view, GENERAL_STOP_CERTS);
}

void COpisDlg::apply_rules(common::DialogView& view) {
  const bool stop = view.checked(GENERAL_USE_STOP_LIST);
  enable_all(view, {GENERAL_STOP_CERTS, GENERAL_STOP_TEXT1, GENERAL_STOP_TEXT2, GENERAL_STOP_CHECK, GENERAL_STOP_LIST},
             stop);
  enable_all(view, {GENERAL_LOG_FILE, GENERAL_LOG_CHOOSE}, view.checked(GENERAL_LOG_USE));
  enable_all(view, {GENERAL_GKUZ_FOLDER, GENERAL_COPY_TABLET, GENERAL_COPY_TOKEN},
             view.checked(GENERAL_GKUZ_REMOVABLE));
  if (state_.encryption == encryption_absent)
    for (int control : {GENERAL_GKUZ_REMOVABLE, GENERAL_GKUZ_FOLDER, GENERAL_COPY_TABLET, GENERAL_COPY_TOKEN,
                        GENERAL_GKUZ_WITH_KEY, GENERAL_GKUZ_GROUP})
      view.show(control, false);
}

bool COpisDlg::write(ParameterWrites& writes, common::DialogView& view) {
  if (!writes.text("log_file", log_file_) || !writes.number("log_use", log_use_)) return false;
  common::GkUzPaths paths;
  // One folder gives both file paths. read recovers it from gk_db3 alone, so the two files must
  // stay in the same folder.
  if (!common::MakeGkUzPaths(wide(gkuz_folder_), paths)) {
    show_error(view, "Слишком длинный путь к файлам главного ключа:\n" + gkuz_folder_);
    return false;
  }
  return writes.text("gk_db3", utf8(paths.gk)) && writes.text("uz_db3", utf8(paths.uz)) &&
         writes.number("tm_gkuz", tm_gkuz_) && writes.number("use_stop_list", use_stop_list_) &&
         writes.text("stop_list", stop_list_) && writes.text("sertif_crl", sertif_crl_);
}

void COpisDlg::after_write(common::DialogView& view) {
  // Support is asked for again and compared with what read found; a difference brings the request
  // to restart.
  if (IsEncryptionSupported() != state_.encryption)
    view.message_box(wide(restart_warning), L"Изменилась библиотека DLL", platform::MessageIcon::warning);
}

void COpisDlg::set_defaults(common::DialogView& view) {
  // show_values does not fill this combo and take_values reads the folder from it, so the default
  // goes into the control and not into gkuz_folder_.
  view.clear_items(GENERAL_GKUZ_FOLDER);
  view.select(GENERAL_GKUZ_FOLDER, view.add_item(GENERAL_GKUZ_FOLDER, L"a:\\"));
  tm_gkuz_ = 0;
  log_file_ = std::string(default_folder) + "logfile.txt";
  log_use_ = 1;
  sertif_crl_ = "N 1";
  use_stop_list_ = 0;
  stop_list_ = "N 1";
}

void COpisDlg::on_control(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  switch (control) {
    case GENERAL_LOG_USE:
    case GENERAL_GKUZ_REMOVABLE:
    case GENERAL_GKUZ_WITH_KEY:
    case GENERAL_USE_STOP_LIST:
      apply_rules(view);
      break;
    case GENERAL_LOG_CHOOSE:
      choose_file(view, GENERAL_LOG_FILE);
      break;
    case GENERAL_COPY_TABLET:
    case GENERAL_COPY_TOKEN:
      // The folder is the one the combo shows now, saved or not.
      CopyGkUzToDevice(view, state_, control == GENERAL_COPY_TABLET ? Carrier::tablet : Carrier::token,
                       combo_text(view, GENERAL_GKUZ_FOLDER));
      break;
    case GENERAL_STOP_CHECK:
      // The fields are refreshed first, so the check runs on the choices on screen, even unsaved
      // ones.
      take_values(view);
      if (use_stop_list_ != 0) CheckStopLists(state_, stop_list_, sertif_crl_);
      break;
    case GENERAL_VERSIONS:
      ShowLibraryVersions(state_, edit_text(view, GENERAL_LIBRARY_FOLDER));
      break;
    default:
      break;
  }
}

}  // namespace settings
