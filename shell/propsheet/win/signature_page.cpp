#include "shell/propsheet/win/signature_page.h"

#include <prsht.h>

#include "shell/propsheet/admin_check.h"
#include "shell/propsheet/win/page_steps.h"
#include "shell/propsheet/win/resource.h"
#include "winui/module.h"

namespace propsheet {

SignaturePage::SignaturePage(std::string path, bool office_mode, std::string result_path)
    : ShellPage(IDD_SIGNATURE_PAGE),
      path_(std::move(path)),
      office_mode_(office_mode),
      result_path_(std::move(result_path)) {}

// Before anything is listed the bases must be trusted: the check's text,
// when it fails, is what the page shows.
bool SignaturePage::on_init() {
  SetDlgItemTextW(handle(), IDC_PAGE_FILE, winui::wide(path_).c_str());
  CheckSettings settings;
  std::string text;
  if (ReadCheckSettings(settings, text) == 0) {
    const std::string& selected = settings.slots[static_cast<std::size_t>(settings.cms_mode != 0 ? settings.first_cms_slot : 0)];
    CheckAdminSignature(check_host(handle()), libraries(), settings, selected, text);
  }
  SetDlgItemTextW(handle(), IDC_PAGE_CHECK, winui::wide(text).c_str());
  if (office_mode_) PostMessageW(sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  return true;
}

}  // namespace propsheet
