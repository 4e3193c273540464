// A property page for a sheet the shell owns (or the entries' own sheet):
// while it lives it holds the server (DllCanUnloadNow answers S_FALSE),
// and it deletes itself when the sheet lets it go. Made with new only.
#pragma once

#include "winui/property_sheet.h"

namespace propsheet {

class ShellPage : public winui::PropertyPage {
 public:
  explicit ShellPage(int template_id);
  ~ShellPage() override;

 protected:
  void on_released() override;
};

}  // namespace propsheet
