/*
 * Runs a dialog in which the user picks a drive for "hash.adm" or gives a path in the combo's own
 * text. The form supplies the control identifiers, and the check box decides which drives
 * FillDriveCombo lists. The result stays in the object for the caller to read after the modal run
 * ends with OK.
 */
#include "common/file_sys_dialog.h"

#include <utility>

namespace common {

CFileSysDialog::CFileSysDialog(const FileSysForm& form, DriveTypeOf drive_type)
    : form_(form), drive_type_(std::move(drive_type)) {}

void CFileSysDialog::refill(DialogView& view) {
  FillDriveCombo(view, form_.combo, removable_only, L"hash.adm", drive_type_);
}

void CFileSysDialog::on_init(DialogView& view) {
  removable_only = true;
  view.set_checked(form_.removable_check, removable_only);
  refill(view);
}

void CFileSysDialog::on_command(DialogView& view, int control, Notice notice) {
  if (notice != Notice::clicked) return;
  if (control == form_.removable_check) {
    removable_only = view.checked(form_.removable_check);
    refill(view);
  } else if (control == id_ok) {
    // With fewer than two items there may be only the placeholder, so the combo's text is taken
    // instead.
    const int selected = view.selection(form_.combo);
    std::wstring chosen = selected < 0 || view.item_count(form_.combo) < 2 ? view.text(form_.combo)
                                                                            : view.item_text(form_.combo, selected);
    // A cut path would name another file: a long one is refused instead.
    if (chosen.size() > path_limit) {
      view.message_box(L"Путь длиннее " + std::to_wstring(path_limit) + L" символов", L"Ошибка",
                       platform::MessageIcon::error);
      return;
    }
    // Stored before the run is ended, and only on OK: a cancelled or refused choice leaves the
    // earlier path.
    path = std::move(chosen);
    view.end(id_ok);
  } else if (control == id_cancel) {
    view.end(id_cancel);
  }
}

}  // namespace common
