// The drive chooser for the administrators' control-value file "hash.adm":
// a combo of drives (only removable ones while the check box is on); OK
// gives the chosen path.
#pragma once

#include <string>

#include "common/dialog_view.h"
#include "common/drive_choice.h"
#include "common/shared_dialog_forms.h"

namespace common {

class CFileSysDialog : public DialogBehaviour {
 public:
  static constexpr std::size_t path_limit = 100;

  explicit CFileSysDialog(const FileSysForm& form, DriveTypeOf drive_type = platform::drive_type);

  void on_init(DialogView& view) override;
  void on_command(DialogView& view, int control, Notice notice) override;

  // The result after OK: a drive's "X:\hash.adm", or the combo's text.
  std::wstring path = L"файл не задан";
  bool removable_only = true;

 private:
  void refill(DialogView& view);

  FileSysForm form_;
  DriveTypeOf drive_type_;
};

}  // namespace common
