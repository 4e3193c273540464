// The stamps replayed over a recording application: where each text lands
// below the used range of every worksheet, last sheet first; Word's run of
// pieces and bold toggles; the arguments' types; the boxes of a missing
// application and of a failing call; every object released.
#include <gtest/gtest.h>

#include "../../../common/tests/message_box_recorder.h"
#include "recording_automation.h"
#include "shell/propsheet/office/stamp_replay.h"

namespace propsheet_test {
namespace {

const char* const document = sample_document;

propsheet::StampInputs inputs(int rows) { return sample_stamp_inputs(rows); }

// The path from the application to a worksheet as the recording spells it: the first open
// workbook, then the sheet by its number. cell(), bold() and border() extend it to find a written
// value.
std::string sheet(int index) {
  return step(0x23C) + step(0xAA, {"I4 1"}) + step(0x1EE) + step(0xAA, {"I4 " + std::to_string(index)});
}

// Stamps a document over the recording and then asks what was written where. Two views serve the
// checks: writes, looked up by the path of calls leading to a property, and transcript, the calls
// in their order. Boxes are caught by the recorder instead of being shown.
class Stamp : public ::testing::Test {
 protected:
  void excel(int rows, bool two_argument_mode = false) {
    propsheet::StampExcelDocument({starter, nullptr, two_argument_mode}, "C:\\tmp\\copy.xlsx", inputs(rows));
  }
  void word(int rows, bool two_argument_mode = false) {
    propsheet::StampWordDocument({starter, nullptr, two_argument_mode}, "C:\\tmp\\copy.docx", inputs(rows));
  }
  Recording& rec() { return *starter.recording; }
  // "(none)" means that nothing was put there, which is how the tests prove that a row is left
  // blank.
  std::string written(const std::string& path) {
    const auto found = rec().writes.find(path);
    return found == rec().writes.end() ? "(none)" : found->second;
  }
  std::string cell(int index, const std::string& name) {
    return written(sheet(index) + step(0xC5, {"BSTR " + name, "BSTR " + name}) + "=0x105");
  }
  // False covers both a bold property set to false and one that was not written at all.
  bool bold(int index, const std::string& name) {
    return written(sheet(index) + step(0xC5, {"BSTR " + name, "BSTR " + name}) + step(0x92) + "=0x60") == "BOOL 1";
  }
  std::string border(int index, int row, int edge) {
    const std::string r = std::to_string(row);
    return written(sheet(index) + step(0xC5, {"BSTR A" + r, "BSTR I" + r}) + step(0x1B3) +
                   step(0xAA, {"I4 " + std::to_string(edge)}) + "=0x78");
  }
  bool has_line(const std::string& line) const {
    for (const std::string& each : starter.recording->transcript)
      if (each == line) return true;
    return false;
  }
  std::vector<std::string> box_texts() const {
    std::vector<std::string> out;
    for (const auto& box : boxes.boxes) out.push_back(box.caption + "|" + box.text);
    return out;
  }

  RecordingStarter starter;
  MessageBoxRecorder boxes;
};

TEST_F(Stamp, ExcelThreeRowsOnEverySheetBelowItsUsedRange) {
  excel(3);
  // The first row below the used range: one that starts at row 2 and has 3 rows fills 2 to 4, so
  // the stamp begins at row 5.
  const int v = rec().first_row + rec().rows;
  for (int index : {1, 2}) {
    auto row = [&](int offset) { return "A" + std::to_string(v + offset); };
    EXPECT_EQ(border(index, v, -4160), "I4 4");
    EXPECT_EQ(cell(index, row(0)), "BSTR Проверка ЭП");
    EXPECT_TRUE(bold(index, row(0)));
    EXPECT_EQ(cell(index, row(1)), "BSTR Файл: Отчёт.xlsx");
    EXPECT_FALSE(bold(index, row(1)));
    EXPECT_EQ(cell(index, row(2)), "BSTR Дата/время проверки: ");
    // Labels stand in column A and their values in column F of the same row.
    EXPECT_EQ(cell(index, "F" + std::to_string(v + 2)), "BSTR 08.03.2026 09:05:07");
    EXPECT_EQ(cell(index, row(3)), "BSTR Библиотека подписи: Торвекс 4.2");
    EXPECT_TRUE(bold(index, row(3)));
    EXPECT_EQ(cell(index, row(4)), "(none)");
    EXPECT_EQ(cell(index, row(5)), "BSTR проверяются файлы:");
    // The first signature shares its heading with the file's name at offset 6. Each later one
    // takes a blank row, a heading and a result, so the results stand at 7, 10 and 13.
    EXPECT_EQ(cell(index, row(6)), std::string("BSTR ") + document + ": подпись");
    EXPECT_EQ(cell(index, row(7)), "BSTR Иванов И.И. истинная");
    EXPECT_EQ(cell(index, row(8)), "(none)");
    EXPECT_EQ(cell(index, row(9)), "BSTR подпись");
    // A signer's name that Excel would evaluate stays text.
    EXPECT_EQ(cell(index, row(10)), "BSTR '=HYPERLINK(\"http://x\") ложная!");
    EXPECT_EQ(cell(index, row(12)), "BSTR подпись");
    EXPECT_EQ(cell(index, row(13)), "BSTR USER0001 истинная");
    for (int offset : {7, 9, 10, 12, 13}) EXPECT_TRUE(bold(index, row(offset))) << offset;
    EXPECT_EQ(cell(index, row(15)), "BSTR Оператор:");
    EXPECT_EQ(cell(index, "F" + std::to_string(v + 15)), "BSTR /Петров/");
    EXPECT_EQ(border(index, v + 15, -4107), "I4 4");
  }
  // Visible, user control, the read-only flag as a two-byte integer, the
  // rest omitted; the last sheet first; neither saved nor quit.
  const std::vector<std::string>& t = rec().transcript;
  ASSERT_GE(t.size(), 4u);
  // A line starts with the number of the object called, and "-> #n" numbers the object handed
  // back. #0 is the application, #2 what the open call returned, #3 the workbook and #4 its
  // sheets.
  EXPECT_EQ(t[0], "create Excel.Application");
  EXPECT_EQ(t[1], "#0 put 0x22e(BOOL 1)");
  EXPECT_EQ(t[2], "#0 put 0x4ba(BOOL 1)");
  EXPECT_EQ(t[3], "#0 get 0x23c() -> #1");
  EXPECT_TRUE(has_line("#1 call 0x2aa(BSTR C:\\tmp\\copy.xlsx, MISSING, I2 1, MISSING, MISSING, MISSING, MISSING, "
                       "MISSING, MISSING, MISSING, MISSING, MISSING, MISSING) -> #2"));
  // The workbook is fetched again as item 1 rather than used as #2, and sheet() builds its paths
  // the same way.
  EXPECT_TRUE(has_line("#1 get 0xaa(I4 1) -> #3"));
  EXPECT_TRUE(has_line("#3 call 0x130()"));
  EXPECT_TRUE(has_line("#4 get 0xaa(I4 2) -> #5"));
  // The positions of both sheets in the transcript. Sheet 2 was found above, so a zero in second
  // cannot pass unnoticed; a missing sheet 1 leaves first at 0 and fails the comparison.
  std::size_t second = 0, first = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].rfind("#4 get 0xaa(I4 2)", 0) == 0) second = i;
    if (t[i].rfind("#4 get 0xaa(I4 1)", 0) == 0) first = i;
  }
  EXPECT_LT(second, first);
  EXPECT_FALSE(has_line("#3 call 0x11b()"));
  EXPECT_FALSE(has_line("#0 call 0x12e()"));
  // Counts the objects still held, so zero means that each one taken was released.
  EXPECT_EQ(rec().live, 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Stamp, ExcelOperatorRowFollowsTheList) {
  const struct {
    int rows;
    // Offset from the first stamp row. With n signatures, n at least 1, it is 6 + 3n: 9 for one
    // and 15 for three. An empty list puts the operator at 7.
    int operator_row;
  } cases[] = {{0, 7}, {1, 9}, {3, 15}};
  for (const auto& c : cases) {
    RecordingStarter fresh;
    propsheet::StampExcelDocument({fresh, nullptr, false}, "book.xls", inputs(c.rows));
    // The helpers read starter.recording, so the recording of this case is handed over before they
    // are used.
    starter.recording = fresh.recording;
    const int v = rec().first_row + rec().rows;
    EXPECT_EQ(cell(1, "A" + std::to_string(v + c.operator_row)), "BSTR Оператор:") << c.rows;
    EXPECT_EQ(border(1, v + c.operator_row, -4107), "I4 4") << c.rows;
    // Offset 7 belongs to the first signer when there is one and to the operator when there is
    // none.
    EXPECT_EQ(cell(1, "A" + std::to_string(v + 7)), c.rows == 0 ? "BSTR Оператор:" : "BSTR Иванов И.И. истинная");
  }
}

TEST_F(Stamp, ExcelTwoArgumentModeSavesAndQuitsHidden) {
  // Set before excel(), which walks the sheets the recording reports.
  rec().sheets = 1;
  excel(1, true);
  const std::vector<std::string>& t = rec().transcript;
  EXPECT_FALSE(has_line("#0 put 0x22e(BOOL 1)"));
  EXPECT_EQ(t[1], "#0 put 0x4ba(BOOL 1)");
  // The third argument is now I2 0: the workbook must not be read-only, because it is saved
  // afterwards.
  EXPECT_TRUE(has_line("#1 call 0x2aa(BSTR C:\\tmp\\copy.xlsx, MISSING, I2 0, MISSING, MISSING, MISSING, MISSING, "
                       "MISSING, MISSING, MISSING, MISSING, MISSING, MISSING) -> #2"));
  ASSERT_GE(t.size(), 2u);
  // The workbook is saved first and the application quits last; the other order would lose the
  // stamp.
  EXPECT_EQ(t[t.size() - 2], "#3 call 0x11b()");
  EXPECT_EQ(t.back(), "#0 call 0x12e()");
  EXPECT_EQ(rec().live, 0);
}

TEST_F(Stamp, WordRunOfPiecesAndToggles) {
  word(2);
  std::vector<std::string> run;
  for (const std::string& line : rec().transcript) {
    if (line.find(" call 0x25a()") != std::string::npos) run.push_back("B");
    const std::size_t typed = line.find(" call 0x1fb(BSTR ");
    // The pattern has 17 characters and the line ends with ")", hence 17 and 18. In "#3 call
    // 0x1fb(BSTR /)" typed is 2 and the size 21, which leaves one character, "/".
    if (typed != std::string::npos) run.push_back(line.substr(typed + 17, line.size() - typed - 18));
  }
  // Each "B" switches bold over, so they work in pairs: the title alone is bold, then everything
  // from the library line to the blank line before the operator. An odd number would leave the
  // rest in the wrong weight. The signer's name starting with "=" is typed as it is, without the
  // apostrophe Excel needs.
  const std::vector<std::string> expected = {"B", "Проверка ЭП\n", "B", "Файл: \t", "Отчёт.xlsx", "\n",
      "Дата/время проверки: \t", "08.03.2026 09:05:07", "\n", "B", "Библиотека подписи: ", "Торвекс 4.2", "\n", "\n",
      "проверяются файлы:\n", document, ": ", "подпись\n", "Иванов И.И.", " ", "истинная", "\n", "подпись\n",
      "=HYPERLINK(\"http://x\")", " ", "ложная!", "\n", "\n", "B", "Оператор: \t\t\t\t\t/", "Петров", "/"};
  EXPECT_EQ(run, expected);
  const std::vector<std::string>& t = rec().transcript;
  ASSERT_GE(t.size(), 12u);
  const std::vector<std::string> opening = {
      "create Word.Application",
      "#0 put 0x17(BOOL 1)",
      "#0 get 0x6() -> #1",
      "#1 call 0xf(&BSTR C:\\tmp\\copy.docx, &I2 0, &I2 1, &I2 0, &MISSING, &MISSING, &I2 0, &MISSING, &MISSING, "
      "&MISSING, &MISSING, &I2 1) -> #2",
      "#2 put 0x5c(BOOL 1)",
      "#0 get 0x5() -> #3",
      "#3 call 0x1f9(&I4 6, &I4 0) -> 0",
      "#3 call 0x200()",
      "#3 get 0x44c() -> #4",
      "#4 call 0x0(I4 -1) -> #5",
      "#5 put 0x0(I4 1)",
  };
  EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 11), opening);
  // The stamp ends with the same chain of calls as the opening, with -3 in place of -1. Nothing
  // follows it, so the document is neither saved nor closed.
  const std::vector<std::string> closing = {"#3 get 0x44c() -> #6", "#6 call 0x0(I4 -3) -> #7", "#7 put 0x0(I4 1)"};
  EXPECT_EQ(std::vector<std::string>(t.end() - 3, t.end()), closing);
  EXPECT_EQ(rec().live, 0);
}

TEST_F(Stamp, WordTwoArgumentModeSavesInFormatZeroAndQuits) {
  word(0, true);
  const std::vector<std::string>& t = rec().transcript;
  EXPECT_FALSE(has_line("#0 put 0x17(BOOL 1)"));
  EXPECT_TRUE(has_line("#1 call 0xf(&BSTR C:\\tmp\\copy.docx, &I2 0, &I2 0, &I2 0, &MISSING, &MISSING, &I2 0, "
                       "&MISSING, &MISSING, &MISSING, &MISSING, &I2 1) -> #2"));
  ASSERT_GE(t.size(), 2u);
  // Saved under the very path it was opened from, with &I4 0 as the format, and only then does
  // Word quit.
  EXPECT_EQ(t[t.size() - 2], "#2 call 0x66(&BSTR C:\\tmp\\copy.docx, &I4 0, &I2 0, &BSTR , &I2 1, &BSTR , &I2 0, "
                             "&I2 0, &I2 0, &I2 0, &I2 0)");
  EXPECT_EQ(t.back(), "#0 call 0x451(&MISSING, &MISSING, &MISSING)");
  EXPECT_EQ(rec().live, 0);
}

TEST_F(Stamp, MissingApplicationsAndFailingCalls) {
  starter.installed.clear();
  excel(1);
  word(1);
  starter.installed = {"Excel.Application", "Word.Application"};
  // Both programs are installed again, so the third box can come only from COM failing to start.
  starter.initializes = false;
  excel(1);
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"Ошибка|Не могу найти Excel, чтобы открыть документ",
                                                   "Ошибка|Не могу найти WinWord, чтобы открыть документ",
                                                   "Ошибка|Could not initialize COM dll"}));
  starter.initializes = true;
  // Any call failing after the start ends the stamp with its text, every
  // object taken so far released.
  for (int nth : {1, 5, 30, 50}) {
    for (bool excel_stamp : {true, false}) {
      boxes.boxes.clear();
      starter.recording = std::make_shared<Recording>();
      // Set on the new recording: the one before it is dropped together with its own fail_call.
      rec().fail_call = nth;
      // Three rows make both stamps long enough to reach a 50th call; in a shorter one nothing
      // would fail and no box would appear.
      excel_stamp ? excel(3) : word(3);
      ASSERT_EQ(boxes.boxes.size(), 1u) << nth;
      EXPECT_EQ(boxes.boxes[0].text.rfind("Сбой вызова 0x", 0), 0u) << boxes.boxes[0].text;
      EXPECT_EQ(boxes.boxes[0].caption, "Ошибка");
      // " -> failed" is 10 characters long. As it ends the last line, no call was made after the
      // failing one, not even to quit.
      EXPECT_EQ(rec().transcript.back().substr(rec().transcript.back().size() - 10), " -> failed");
      EXPECT_EQ(rec().live, 0) << nth;
    }
  }
}

}  // namespace
}  // namespace propsheet_test
