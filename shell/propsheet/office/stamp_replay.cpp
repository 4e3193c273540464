/*
 * Drives Excel or Word through COM automation to write a planned stamp into a document. Both entry
 * points go through `started`, which creates the application, runs the body and shows a failure's
 * text. The body opens the file, finds the end of its content and replays the plan there. In the
 * two-argument mode it then saves and quits; otherwise the document is opened read-only and left
 * on screen, unsaved.
 */
#include "shell/propsheet/office/stamp_replay.h"

#include "shell/propsheet/page_start.h"

namespace propsheet {
namespace {

using automation::ObjectRef;
using automation::Value;

namespace excel {
// Members are called by number, without a lookup by name. The numbers belong to one application's
// objects: `item` is 0xAA here and 0 in Word, so the two sets cannot be mixed.
constexpr int visible = 0x22E, user_control = 0x4BA, workbooks = 0x23C, open = 0x2AA, item = 0xAA,
              activate = 0x130, worksheets = 0x1EE, count = 0x76, used_range = 0x19C, rows = 0x102, row = 0x101,
              range = 0xC5, borders = 0x1B3, weight = 0x78, font = 0x92, bold = 0x60, formula = 0x105,
              save = 0x11B, quit = 0x12E;
constexpr int edge_top = -4160, edge_bottom = -4107, thick = 4;
constexpr int open_arguments_after_path = 12;
}  // namespace excel

namespace word {
// A number has meaning only on its own object: `item` of the borders and `line_style` of one
// border are both 0.
constexpr int visible = 0x17, documents = 6, open = 0xF, opened_property = 0x5C, selection = 5, end_key = 0x1F9,
              type_paragraph = 0x200, borders = 0x44C, item = 0, line_style = 0, bold_toggle = 0x25A,
              type_text = 0x1FB, save_as = 0x66, quit = 0x451;
constexpr int unit_story = 6, border_top = -1, border_bottom = -3, line_single = 1, format_document = 0;
}  // namespace word

void show_error(platform::WindowHandle owner, const std::string& text) {
  platform::message_box({owner, text, error_caption, platform::MessageIcon::error, platform::MessageButtons::ok});
}

// `body` over the application started, which it holds until the end; a
// failing call ends it with the call's text.
template <typename Body>
void started(const StampRun& run, const char* program_id, const char* not_found, Body body) {
  if (!run.starter.initialize()) {
    show_error(run.owner, "Could not initialize COM dll");
    return;
  }
  // Declared outside the try block, so the application is still held while a failure's box is
  // shown; the objects the body obtained are released before that, as the exception leaves it.
  const ObjectRef application = run.starter.create(program_id);
  if (!application) {
    show_error(run.owner, not_found);
    return;
  }
  try {
    body(*application);
  } catch (const automation::Failure& failure) {
    show_error(run.owner, failure.what());
  }
}

// Word's methods declare these arguments as references to variants. The list is taken by value, so
// shared values such as `no` and `missing` are marked only in the copy.
std::vector<Value> by_reference(std::vector<Value> values) {
  for (Value& value : values) value.by_reference = true;
  return values;
}

// Row 12 gives the range A12:I12, and `edge` picks which of its borders is made thick.
void excel_border(automation::Object& sheet, int row, int edge) {
  const std::string number = std::to_string(row);
  ObjectRef range = sheet.get_object(excel::range, {Value::string("A" + number), Value::string("I" + number)});
  ObjectRef border = range->get_object(excel::borders)->get_object(excel::item, {Value::integer(edge)});
  border->put(excel::weight, Value::integer(excel::thick));
}

// `row` is the sheet's own row, already shifted by the caller; cell.row still counts from the
// stamp's start and must not be used here. The text goes in as a formula, which is why the plan
// puts an apostrophe before texts such as "=A1".
void excel_cell(automation::Object& sheet, int row, const ExcelCell& cell) {
  const std::string name = std::string(1, cell.column) + std::to_string(row);
  ObjectRef range = sheet.get_object(excel::range, {Value::string(name), Value::string(name)});
  range->put(excel::formula, Value::string(cell.text));
  if (cell.bold) range->get_object(excel::font)->put(excel::bold, Value::flag(true));
}

void excel_sheet(automation::Object& sheet, const ExcelStamp& stamp) {
  sheet.call(excel::activate);
  ObjectRef used = sheet.get_object(excel::used_range);
  // The first used row plus the number of used rows is the first row below them: rows 3 to 10 give
  // 3 + 8 = 11. It is read once, before any writing, because the stamp's own cells extend the used
  // range.
  const int v = used->get_number(excel::row) + used->get_object(excel::rows)->get_number(excel::count);
  excel_border(sheet, v + stamp.top_border_row, excel::edge_top);
  for (const ExcelCell& cell : stamp.cells) excel_cell(sheet, v + cell.row, cell);
  excel_border(sheet, v + stamp.bottom_border_row, excel::edge_bottom);
}

void excel_run(automation::Object& application, const StampRun& run, const std::string& path, const ExcelStamp& stamp) {
  if (!run.two_argument_mode) application.put(excel::visible, Value::flag(true));
  // With this set, Excel does not close when the program releases its last reference, so the user
  // keeps the document. The two-argument mode ends it by an explicit quit.
  application.put(excel::user_control, Value::flag(true));
  ObjectRef books = application.get_object(excel::workbooks);
  std::vector<Value> open{Value::string(path)};
  // Arguments go by position, the path being 0. Position 2 is the read-only flag, true when the
  // document is opened for the user; the others are marked missing so that Excel applies its
  // defaults.
  for (int i = 1; i <= excel::open_arguments_after_path; ++i)
    open.push_back(i == 2 ? Value::short_flag(!run.two_argument_mode) : Value::missing());
  books->call(excel::open, open);
  // Books are numbered from 1, so this is the opened one as long as the application has no other
  // book.
  ObjectRef book = books->get_object(excel::item, {Value::integer(1)});
  book->call(excel::activate);
  ObjectRef sheets = book->get_object(excel::worksheets);
  // Each worksheet gets the stamp. Going from the last to the first leaves the first one active,
  // since excel_sheet activates the sheet it works on.
  for (int index = sheets->get_number(excel::count); index >= 1; --index)
    excel_sheet(*sheets->get_object(excel::item, {Value::integer(index)}), stamp);
  if (run.two_argument_mode) {
    // Saves to the path the book was opened from, and must come before the quit.
    book->call(excel::save);
    application.call(excel::quit);
  }
}

// Word's `item` is called as a method, where Excel's is read as a property. The border falls on
// the paragraph the selection stands in at that moment.
void word_border(automation::Object& selection, int index) {
  ObjectRef border = selection.get_object(word::borders)->call_object(word::item, {Value::integer(index)});
  border->put(word::line_style, Value::integer(word::line_single));
}

void word_run(automation::Object& application, const StampRun& run, const std::string& path,
              const std::vector<WordPiece>& pieces) {
  const bool read_only = !run.two_argument_mode;
  if (read_only) application.put(word::visible, Value::flag(true));
  ObjectRef documents = application.get_object(word::documents);
  const Value no = Value::short_flag(false), missing = Value::missing();
  // The order of the twelve arguments is fixed. The third opens the document read-only for the
  // user and writable in the two-argument mode, which saves over it.
  ObjectRef document = documents->call_object(
      word::open, by_reference({Value::string(path), no, Value::short_flag(read_only), no, missing, missing, no, missing,
                                missing, missing, missing, Value::short_flag(true)}));
  document->put(word::opened_property, Value::flag(true));
  ObjectRef selection = application.get_object(word::selection);
  // The cursor goes to the end of the text and a new paragraph is begun, so that the stamp does
  // not run on from the document's last line.
  selection->call(word::end_key, by_reference({Value::integer(word::unit_story), Value::integer(0)}));
  selection->call(word::type_paragraph);
  word_border(*selection, word::border_top);
  // The order must be kept: typed text takes the bold state left by the toggles before it, and the
  // bottom border below belongs to the paragraph where the last piece ends.
  for (const WordPiece& piece : pieces) {
    if (piece.bold_toggle)
      selection->call(word::bold_toggle);
    else
      selection->call(word::type_text, {Value::string(piece.text)});
  }
  word_border(*selection, word::border_bottom);
  // For the user the work ends here, with the stamped document open and nothing written to disk.
  if (!run.two_argument_mode) return;
  document->call(word::save_as, by_reference({Value::string(path), Value::integer(word::format_document), no,
                                              Value::string(""), Value::short_flag(true), Value::string(""), no, no,
                                              no, no, no}));
  application.call(word::quit, by_reference({missing, missing, missing}));
}

}  // namespace

// The plan is made inside the lambda, so only once Excel has started. Captures by reference hold
// because `started` runs the body before it returns.
void StampExcelDocument(const StampRun& run, const std::string& path, const StampInputs& inputs) {
  started(run, excel_program_id, "Не могу найти Excel, чтобы открыть документ",
          [&](automation::Object& application) { excel_run(application, run, path, PlanExcelStamp(inputs)); });
}

// The pieces are a temporary that lives until word_run returns, so nothing there may keep a
// reference to them.
void StampWordDocument(const StampRun& run, const std::string& path, const StampInputs& inputs) {
  started(run, word_program_id, "Не могу найти WinWord, чтобы открыть документ",
          [&](automation::Object& application) { word_run(application, run, path, PlanWordStamp(inputs)); });
}

}  // namespace propsheet
