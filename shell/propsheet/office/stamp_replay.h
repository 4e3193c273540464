// The stamps replayed over an application's automation: the document
// opened (read-only and visible for the user, or writable and hidden in the
// two-argument mode, which saves it and quits), the stamp appended. Every
// failure shows its box; a failing call ends the stamp with its text. Every
// object taken is released on every path.
#pragma once

#include <string>

#include "platform/message_box.h"
#include "shell/propsheet/office/automation.h"
#include "shell/propsheet/office/stamp_plan.h"

namespace propsheet {

inline constexpr const char excel_program_id[] = "Excel.Application";
inline constexpr const char word_program_id[] = "Word.Application";

struct StampRun {
  automation::Starter& starter;
  platform::WindowHandle owner;
  bool two_argument_mode;
};

// Opens `path` in Excel and stamps each worksheet below its used range.
void StampExcelDocument(const StampRun& run, const std::string& path, const StampInputs& inputs);

// Opens `path` in Word and types the stamp at the document's end.
void StampWordDocument(const StampRun& run, const std::string& path, const StampInputs& inputs);

}  // namespace propsheet
