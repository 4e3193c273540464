/*
 * Connects the portable page behaviour to a real property page. The constructor packs the paths
 * and Office callbacks into a PageSetup, and on_init completes the host once there is a window.
 */
#include "shell/propsheet/win/signature_page.h"

#include <prsht.h>

#include "shell/propsheet/office/page_office.h"
#include "shell/propsheet/win/dispatch_driver.h"
#include "shell/propsheet/win/page_steps.h"
#include "shell/propsheet/win/resource.h"
#include "winui/controls.h"

namespace propsheet {

SignaturePage::SignaturePage(std::string path, bool office_mode, std::string result_path)
    : ShellPage(IDD_SIGNATURE_PAGE, page_),
      page_(libraries(), setup_of(std::move(path), office_mode, std::move(result_path))),
      office_mode_(office_mode) {}

PageSetup SignaturePage::setup_of(std::string path, bool office_mode, std::string result_path) {
  PageSetup setup;
  setup.file = std::move(path);
  setup.office_mode = office_mode;
  // Read before result_path is moved away on the next line.
  setup.two_path_mode = !result_path.empty();
  setup.result_path = std::move(result_path);
  setup.document_recognised = [](const std::string& file) { return OfficeDocumentRecognised(libraries(), file); };
  // The callback keeps its own copy of both paths, so it does not depend on setup, which is moved
  // from or destroyed before the callback runs.
  const PageDocument document{setup.file, setup.result_path};
  setup.open_in_office = [document](common::DialogView& view) {
    DispatchStarter starter;
    OpenPageDocumentInOffice(view, libraries(), starter, document);
  };
  return setup;
}

// The dialogs of the checks are owned by the page's window, which exists
// only now.
bool SignaturePage::on_init() {
  page_.set_host(check_host(handle()));
  winui::ListView(handle(), IDC_SIGNATURE_LIST).full_row_select();
  BehaviourPage::on_init();
  // Posted, not sent, so the sheet handles Cancel only after this initialization has returned.
  if (office_mode_) PostMessageW(sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  return true;
}

}  // namespace propsheet
