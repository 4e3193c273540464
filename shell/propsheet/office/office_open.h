// Opening the page's document in Office (button 1001, and the end of the
// filling in the entries' Office mode): its type, its copy without the
// signatures where Office needs one, the stamp. In the two-argument mode
// the stamped copy is the result file and every failure goes to the log;
// otherwise failures show boxes and the document stays open for the user.
#pragma once

#include <string>

#include "core/binding/core_table.h"
#include "platform/message_box.h"
#include "shell/propsheet/office/automation.h"
#include "shell/propsheet/office/stamp_plan.h"

namespace propsheet {

struct OfficeRequest {
  StampInputs stamp;        // stamp.document is the page's document
  std::string result_path;  // the two-argument mode's result file
  bool two_argument_mode = false;
  bool cms_mode = false;
};

// Which application a type sends a document to, by its extension when the
// type is unknown.
enum class OfficeApplication { none, excel, word };
OfficeApplication ApplicationFor(int type, const std::string& document);

void OpenInOffice(const binding::CoreTable& core, automation::Starter& starter, const OfficeRequest& request,
                  platform::WindowHandle owner);

}  // namespace propsheet
