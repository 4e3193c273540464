// The signatures page's opening in Office (button 1001, and the end of the
// filling in the entries' Office mode): the page's rows and settings made
// into a request, run under the wait cursor.
#pragma once

#include <string>

#include "common/dialog_view.h"
#include "shell/propsheet/crypto_libraries.h"
#include "shell/propsheet/office/automation.h"

namespace propsheet {

struct PageDocument {
  std::string file;         // the document the page shows
  std::string result_path;  // the two-argument mode's result file; empty otherwise
};

void OpenPageDocumentInOffice(common::DialogView& view, const Libraries& libraries, automation::Starter& starter,
                              const PageDocument& document);

// Whether the document's type is one Office opens, past its blocks.
bool OfficeDocumentRecognised(const Libraries& libraries, const std::string& file);

}  // namespace propsheet
