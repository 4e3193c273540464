// A property page for a sheet the shell owns (or the entries' own sheet),
// run by a portable behaviour: while it lives it holds the server
// (DllCanUnloadNow answers S_FALSE), and it deletes itself when the sheet
// lets it go. Made with new only.
#pragma once

#include "winui/behaviour_page.h"

namespace propsheet {

class ShellPage : public winui::BehaviourPage {
 public:
  ShellPage(int template_id, common::DialogBehaviour& behaviour);
  ~ShellPage() override;

 protected:
  void on_released() override;
};

}  // namespace propsheet
