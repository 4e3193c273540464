/*
 * Collects what the page shows and what the settings hold into one request, and runs the opening
 * with it. The list on the page is the source of the signature rows, so it must be filled before
 * the opening starts. A separate check tells from a file's content whether its type is known.
 */
#include "shell/propsheet/office/page_office.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "shell/propsheet/check_settings.h"
#include "shell/propsheet/office/office_open.h"
#include "shell/propsheet/office/office_type.h"
#include "shell/propsheet/page_controls.h"

namespace propsheet {

void OpenPageDocumentInOffice(common::DialogView& view, const Libraries& libraries, automation::Starter& starter,
                              const PageDocument& document) {
  view.set_wait_cursor(true);
  CheckSettings settings;
  std::string message;
  ReadCheckSettings(settings, message);
  OfficeRequest request;
  request.stamp.document = document.file;
  request.stamp.operator_name = settings.operator_name;
  request.stamp.version = libraries.version;
  request.stamp.checked_at = platform::local_time_now();
  const int rows = view.row_count(IDC_SIGNATURE_LIST);
  // The list's order is kept, and its length matters beyond the stamp: it becomes the number of
  // blocks cut from a copy.
  for (int row = 0; row < rows; ++row)
    request.stamp.rows.push_back(
        {platform::from_wide(view.cell(IDC_SIGNATURE_LIST, row, 0), platform::CodePage::utf8),
         platform::from_wide(view.cell(IDC_SIGNATURE_LIST, row, 1), platform::CodePage::utf8)});
  request.result_path = document.result_path;
  // The path itself is the switch: a non-empty one selects the two-argument mode.
  request.two_argument_mode = !document.result_path.empty();
  request.cms_mode = settings.cms_mode != 0;
  OpenInOffice(libraries.core, starter, request, nullptr);
  view.set_wait_cursor(false);
}

// Goes by content alone: a plain ".txt" file gives false here, although OpenInOffice would send it
// to Word by its extension.
bool OfficeDocumentRecognised(const Libraries& libraries, const std::string& file) {
  return DetectOfficeType(libraries.core, file) != office_unknown;
}

}  // namespace propsheet
