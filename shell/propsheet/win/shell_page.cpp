#include "shell/propsheet/win/shell_page.h"

#include "shell/com/object_count.h"
#include "winui/module.h"

namespace propsheet {

// The behaviour is the derived page's member, only kept here until the
// page's window exists.
ShellPage::ShellPage(int template_id, common::DialogBehaviour& behaviour)
    : winui::BehaviourPage(template_id, behaviour, winui::current_module()) {
  shellcom::object_created();
}

ShellPage::~ShellPage() { shellcom::object_destroyed(); }

void ShellPage::on_released() { delete this; }

}  // namespace propsheet
