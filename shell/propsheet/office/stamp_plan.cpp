/*
 * Computes the stamp's wording and layout from the inputs alone, without calling Office. The Excel
 * plan works out row numbers from the count of signatures, while the Word plan relies on the order
 * of its pieces. Both shorten long signer and result texts.
 */
#include "shell/propsheet/office/stamp_plan.h"

#include <cstdio>

#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace propsheet {
namespace {

// The most characters of a list cell each stamp reads.
constexpr std::size_t excel_cell_chars = 1000;
constexpr std::size_t word_cell_chars = 4096;

// The limit counts wide characters, not bytes, so a cut cannot split a Cyrillic letter's two UTF-8
// bytes. A text within the limit comes back unconverted.
std::string first_chars(const std::string& text, std::size_t limit) {
  const std::wstring wide = platform::to_wide(text, platform::CodePage::utf8);
  if (wide.size() <= limit) return text;
  return platform::from_wide(wide.substr(0, limit), platform::CodePage::utf8);
}

std::string date_time_text(const platform::LocalTime& at) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", at.date.day, at.date.month, at.date.year, at.hour,
                at.minute, at.second);
  return text;
}

}  // namespace

// Only the first character counts: "-5" becomes "'-5", while "5-1" stays as it is.
std::string CellText(const std::string& text) {
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) return "'" + text;
  return text;
}

ExcelStamp PlanExcelStamp(const StampInputs& in) {
  ExcelStamp stamp;
  // Cells are added only through this lambda, so names and results taken from outside also pass
  // CellText.
  auto cell = [&](int row, char column, const std::string& text, bool bold) {
    stamp.cells.push_back({row, column, CellText(text), bold});
  };
  cell(0, 'A', "Проверка ЭП", true);
  cell(1, 'A', "Файл: " + operations::name_of(in.document), false);
  cell(2, 'A', "Дата/время проверки: ", false);
  cell(2, 'F', date_time_text(in.checked_at), false);
  cell(3, 'A', "Библиотека подписи: " + in.version, true);
  cell(5, 'A', "проверяются файлы:", true);
  cell(6, 'A', in.document + ": подпись", true);
  const int count = static_cast<int>(in.rows.size());
  // Signature k has its heading in row 6 + 3k and its text in row 7 + 3k, with a blank row after.
  // The first heading is already part of the file's line in row 6, so headings are added from k =
  // 1: two signatures fill rows 6, 7, 9 and 10.
  for (int k = 0; k < count; ++k) {
    if (k >= 1) cell(6 + 3 * k, 'A', "подпись", true);
    const SignatureRow& row = in.rows[static_cast<std::size_t>(k)];
    cell(7 + 3 * k, 'A', first_chars(row.signer, excel_cell_chars) + " " + first_chars(row.result, excel_cell_chars),
         true);
  }
  // The last signature's text is in row 3 * count + 4, so one row stays blank: with two
  // signatures, text in 10 and the operator in 12. With none the formula would give 6 and
  // overwrite the file's line, hence 7.
  const int operator_row = count == 0 ? 7 : 3 * count + 6;
  cell(operator_row, 'A', "Оператор:", false);
  cell(operator_row, 'F', "/" + in.operator_name + "/", false);
  stamp.bottom_border_row = operator_row;
  return stamp;
}

// Bold is flipped, not set, so each toggle depends on those before it: on for the title, off for
// the file and time, on from the library, off for the operator. The four leave the state as it was
// found; keep their number even.
std::vector<WordPiece> PlanWordStamp(const StampInputs& in) {
  std::vector<WordPiece> run;
  auto bold = [&] { run.push_back({true, {}}); };
  auto type = [&](const std::string& text) { run.push_back({false, text}); };
  bold();
  type("Проверка ЭП\n");
  bold();
  type("Файл: \t");
  type(operations::name_of(in.document));
  type("\n");
  type("Дата/время проверки: \t");
  type(date_time_text(in.checked_at));
  type("\n");
  bold();
  type("Библиотека подписи: ");
  type(in.version);
  type("\n");
  type("\n");
  type("проверяются файлы:\n");
  type(in.document);
  type(": ");
  // The first heading continues the line begun by the document's path. With no rows, the line
  // break after the loop ends that line.
  for (const SignatureRow& row : in.rows) {
    type("подпись\n");
    type(first_chars(row.signer, word_cell_chars));
    type(" ");
    type(first_chars(row.result, word_cell_chars));
    type("\n");
  }
  type("\n");
  bold();
  type("Оператор: \t\t\t\t\t/");
  type(in.operator_name);
  type("/");
  return run;
}

}  // namespace propsheet
