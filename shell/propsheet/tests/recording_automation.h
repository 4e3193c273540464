// An automation application for tests: every call recorded as a transcript
// line, objects numbered as they are made, property writes kept by the
// path of calls that reached the object, numbers answered from settings,
// a chosen call failing, and the objects still held counted.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/propsheet/office/automation.h"
#include "shell/propsheet/office/stamp_plan.h"

namespace propsheet_test {

namespace automation = propsheet::automation;

// "I2 1", "I4 -4160", "BOOL 1", "BSTR text", "MISSING", "&" before a value
// given by reference.
std::string value_text(const automation::Value& value);

struct Recording {
  std::vector<std::string> transcript;  // "create Excel.Application", "#1 get 0x23c() -> #2", ...
  std::map<std::string, std::string> writes;  // "<path>=0x105" -> "BSTR text"
  int live = 0;                               // objects not yet released
  int sheets = 2;                             // Excel's worksheets count
  int first_row = 3, rows = 4;                // every used range's
  int fail_call = 0;                          // the nth call (from 1) fails; 0 none
  int calls = 0;
  int made = 0;  // objects made so far, numbered from 0
};

class RecordingStarter : public automation::Starter {
 public:
  bool initialize() override { return initializes; }
  automation::ObjectRef create(const std::string& program_id) override;

  bool initializes = true;
  std::set<std::string> installed = {"Excel.Application", "Word.Application"};
  std::shared_ptr<Recording> recording = std::make_shared<Recording>();
};

// The path of calls from the application to an object, as writes name it:
// "" for the application, then ".0x<id>(<arguments>)" per call.
std::string step(int id, const std::vector<std::string>& arguments = {});

// The stamp's inputs the tests share: the document "C:\\Документы\\Отчёт.xlsx",
// operator "Петров", version "Торвекс 4.2", checked at 08.03.2026 09:05:07,
// the first `rows` of three signers (the second named "=HYPERLINK(...)").
propsheet::StampInputs sample_stamp_inputs(int rows);
inline constexpr const char sample_document[] = "C:\\Документы\\Отчёт.xlsx";

}  // namespace propsheet_test
