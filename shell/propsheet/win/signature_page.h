// The signatures page of one file: the page's frame, which keeps the file's
// path; in the Office entries' sheet it closes the sheet once it is made.
#pragma once

#include <string>

#include "shell/propsheet/win/shell_page.h"

namespace propsheet {

class SignaturePage : public ShellPage {
 public:
  // `result_path`: the stamped copy's path in the two-path Office entry.
  SignaturePage(std::string path, bool office_mode, std::string result_path = {});

 protected:
  bool on_init() override;

 private:
  std::string path_;
  bool office_mode_;
  std::string result_path_;
};

}  // namespace propsheet
