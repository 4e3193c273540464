// The signatures page of one file: dialog 106 run by CPropSheetPage; the
// sheet's Apply asks it. In the Office entries' sheet it closes the sheet
// once it is filled.
#pragma once

#include <string>

#include "shell/propsheet/prop_sheet_page.h"
#include "shell/propsheet/win/shell_page.h"

namespace propsheet {

class SignaturePage : public ShellPage {
 public:
  // `result_path`: the stamped copy's path in the two-path Office entry.
  SignaturePage(std::string path, bool office_mode, std::string result_path = {});

 protected:
  bool on_init() override;
  bool on_apply() override { return page_.on_apply(*this); }

 private:
  static PageSetup setup_of(std::string path, bool office_mode, std::string result_path);

  CPropSheetPage page_;
  bool office_mode_;
};

}  // namespace propsheet
