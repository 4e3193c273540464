// The recipient's subscriber number: the edit with its up-down control,
// the number it was given shown; OK takes a whole number only.
#pragma once

#include "common/dialog_view.h"
#include "shell/contextmenu/key_dialog_ids.rh"

namespace contextmenu {

class CNomerDlg : public common::DialogBehaviour {
 public:
  explicit CNomerDlg(int number) : number_(number) {}
  int number() const { return number_; }

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  int number_;
};

}  // namespace contextmenu
