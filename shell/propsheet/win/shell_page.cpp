#include "shell/propsheet/win/shell_page.h"

#include "shell/com/object_count.h"
#include "winui/module.h"

namespace propsheet {

ShellPage::ShellPage(int template_id) : winui::PropertyPage(template_id, winui::current_module()) {
  shellcom::object_created();
}

ShellPage::~ShellPage() { shellcom::object_destroyed(); }

void ShellPage::on_released() { delete this; }

}  // namespace propsheet
