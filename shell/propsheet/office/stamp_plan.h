// What a verification stamp says and where: the title, the file, the time
// of the check, the signing library, each row of the signatures list and
// the operator, laid out as Excel rows and cells or as Word's run of typed
// pieces and bold toggles. The drivers replay it (stamp_replay.h).
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"

namespace propsheet {

// One row of the signatures list: its columns 0 (the signer) and 1 (the result).
struct SignatureRow {
  std::string signer;
  std::string result;
};

struct StampInputs {
  std::string document;  // the full path of the document the page shows
  std::vector<SignatureRow> rows;
  std::string operator_name;
  std::string version;  // the crypto core's version text
  platform::LocalTime checked_at;
};

// A cell of the stamp, its row counted from the first row below the used
// range (V); its text as written into the cell's formula.
struct ExcelCell {
  int row;
  char column;
  std::string text;
  bool bold;
};

struct ExcelStamp {
  int top_border_row = 0;  // columns A to I get a thick top border here
  std::vector<ExcelCell> cells;
  int bottom_border_row = 0;  // and a thick bottom border here
};

ExcelStamp PlanExcelStamp(const StampInputs& inputs);

// A piece of Word's run: the bold toggle, or a text typed.
struct WordPiece {
  bool bold_toggle;
  std::string text;
};

std::vector<WordPiece> PlanWordStamp(const StampInputs& inputs);

// A cell text that Excel would take for a formula (it begins with '=', '+',
// '-' or '@') gets a leading apostrophe, so that it stays text.
std::string CellText(const std::string& text);

}  // namespace propsheet
