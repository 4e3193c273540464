// The roads of an opening in Office: the two-argument mode's result file
// (log line, copy, cut, stamp, saved and quit) for every type and by
// extension, the normal mode's private copy or the document itself, CMS
// mode's uncut copy, and the failures' texts with Office never started.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "propsheet_fixture.h"
#include "recording_automation.h"
#include "platform/codepage.h"
#include "platform/file_faults.h"
#include "shell/propsheet/office/office_open.h"
#include "testing/program_run.h"

namespace propsheet_test {
namespace {

// The eight-byte signature at the start of an OLE compound file; SetUp() puts it at the head of
// book.xls.
const std::string compound_header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Runs OpenInOffice() on real files with a recording in place of Office. A test signs a sample
// with sign(), describes the opening with request() and runs it with open(); then it compares the
// files' bytes, the log or boxes, and the transcript of calls. The recording gathers calls until a
// test replaces it.
class OfficeOpen : public PropsheetTest {
 protected:
  void SetUp() override {
    PropsheetTest::SetUp();
    fs::create_directories(folder_.path() / "tmp");
    // Private copies of the normal mode go under the temporary folder, so it is moved inside the
    // test's own folder.
    environment_.set_temp(folder_.path() / "tmp");
    load();
    ASSERT_EQ(testing_support::run_program({"python3", OFFICE_SAMPLES, folder_.path().string()}).code, 0);
    // The filler brings the file to 313 bytes; an RTF file below 100 bytes is not recognised as a
    // Word document.
    make("letter.rtf", "{\\rtf1\\ansi " + std::string(300, 'r') + "}");
    std::string compound = compound_header + std::string(1000, '\0');
    // The type is looked for in 256-byte pieces counted from the end. The file has 1008 bytes, so
    // pieces start at 240, 496 and 752, and the 16 bytes at 600 lie whole inside the second. The
    // length is given because the text holds zero bytes, at which a plain literal would end.
    compound.replace(600, 16, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16));
    make("book.xls", compound);
    // These zips hold no Office document, so only the extension can tell the program: notes.docx
    // goes to Word, table.XLSB to Excel whatever its case, and archive.zip to neither.
    fs::copy_file(file("plain.zip"), file("notes.docx"));
    fs::copy_file(file("plain.zip"), file("table.XLSB"));
    fs::copy_file(file("plain.zip"), file("archive.zip"));
  }
  void TearDown() override {
    // A fault armed by a test that stopped early must not strike the file work of the teardown or
    // of the next test.
    platform::file_fault_disarm();
    PropsheetTest::TearDown();
  }

  std::string bytes_of(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void sign(const std::string& name, int times) {
    const console_test::KeySet& keys = console_test::key_set();
    // Every pass appends one more block to the same file. ASSERT_EQ leaves only this helper, not
    // the test that called it.
    for (int i = 0; i < times; ++i) ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, file(name).wstring().c_str()), 0);
  }
  // The result takes the document's extension, so table.XLSB gives result.XLSB, while
  // document.docx and notes.docx share result.docx. Tests that expect blocks to be cut pass as
  // many rows as they signed blocks.
  propsheet::OfficeRequest request(const std::string& name, bool two_argument_mode, int rows = 3) {
    propsheet::OfficeRequest r;
    r.stamp.document = file(name).u8string();
    r.stamp.operator_name = "Оператор";
    for (int i = 0; i < rows; ++i) r.stamp.rows.push_back({"USER0001", "истинная"});
    r.result_path = file("result" + fs::path(name).extension().string()).u8string();
    r.two_argument_mode = two_argument_mode;
    return r;
  }
  void open(const propsheet::OfficeRequest& r) { propsheet::OpenInOffice(libs_.core, starter, r, nullptr); }
  const std::vector<std::string>& transcript() const { return starter.recording->transcript; }
  // The path Office was asked to open (the open call's first argument).
  std::string opened() const {
    // Excel's open call passes the path as BSTR, Word's by reference as &BSTR, hence two patterns.
    // From "#1 call 0xf(&BSTR C:\tmp\copy.docx, &I2 0" the result is C:\tmp\copy.docx. The path
    // ends at the first comma, so a path with a comma in it would come back cut short.
    for (const std::string& line : transcript())
      for (const char* call : {" call 0x2aa(BSTR ", " call 0xf(&BSTR "})
        if (const std::size_t at = line.find(call); at != std::string::npos) {
          const std::size_t begin = at + std::string(call).size();
          return line.substr(begin, line.find(',', begin) - begin);
        }
    return "(not opened)";
  }

  testing_support::EnvironmentScope environment_;
  RecordingStarter starter;
};

TEST_F(OfficeOpen, TwoArgumentModeWritesTheResultWithoutItsBlocks) {
  const struct {
    const char* name;
    const char* program;
  } cases[] = {{"document.docx", "Word.Application"}, {"book.xlsx", "Excel.Application"},
               {"letter.rtf", "Word.Application"},    {"book.xls", "Excel.Application"},
               {"notes.docx", "Word.Application"},    {"table.XLSB", "Excel.Application"}};
  for (const auto& c : cases) {
    // Kept before signing: the result must equal these bytes once its three blocks are cut, while
    // the document keeps its blocks.
    const std::string unsigned_bytes = bytes_of(file(c.name));
    sign(c.name, 3);
    const std::string signed_bytes = bytes_of(file(c.name));
    // A new recording for each case, as transcript()[0] and transcript().back() must belong to
    // this opening alone.
    starter.recording = std::make_shared<Recording>();
    const propsheet::OfficeRequest r = request(c.name, true);
    open(r);
    EXPECT_EQ(bytes_of(fs::u8path(r.result_path)), unsigned_bytes) << c.name;
    EXPECT_EQ(bytes_of(file(c.name)), signed_bytes) << c.name;
    ASSERT_FALSE(transcript().empty()) << c.name;
    EXPECT_EQ(transcript()[0], std::string("create ") + c.program);
    EXPECT_EQ(opened(), r.result_path) << c.name;
    EXPECT_NE(log_text().find("\t\tРезультат ЭП записан в файл \"" + r.result_path + "\"\n"), std::string::npos);
    // The last call must be the program's quit, 0x451 for Word and 0x12e for Excel. The
    // std::string makes the comparison one of text, not of pointers.
    EXPECT_NE(transcript().back().find(c.program == std::string("Word.Application") ? "0x451" : "0x12e"),
              std::string::npos) << c.name;
  }
  EXPECT_TRUE(box_texts().empty()) << testing::PrintToString(box_texts());
}

TEST_F(OfficeOpen, NormalModeCopiesZipTypesPrivatelyAndOpensTheRestInPlace) {
  // A name with a space and Cyrillic letters, to show that the path survives the way from TMP to
  // the open call.
  const fs::path tmp = folder_.path() / fs::u8path("Временная папка");
  fs::create_directories(tmp);
  // TMP taken as it is (UTF-8 here, whatever the locale).
  environment_.set("TMP", platform::to_wide(tmp.u8string(), platform::CodePage::utf8));
  const std::string unsigned_docx = bytes_of(file("document.docx"));
  for (const char* name : {"document.docx", "book.xls", "letter.rtf"}) sign(name, 2);
  const std::string signed_docx = bytes_of(file("document.docx"));

  open(request("document.docx", false, 2));
  // The path as the system takes it (on Linux '\\' separates too).
  std::string copy = opened();
  std::replace(copy.begin(), copy.end(), '\\', '/');
  ASSERT_EQ(fs::u8path(copy).filename(), "document.docx");
  // The copy lies two levels down, as <tmp>/zarn-.../document.docx, so it keeps the document's own
  // file name.
  EXPECT_EQ(fs::u8path(copy).parent_path().parent_path(), tmp);
  EXPECT_EQ(fs::u8path(copy).parent_path().filename().string().rfind("zarn-", 0), 0u);
  EXPECT_EQ(bytes_of(fs::u8path(copy)), unsigned_docx);
  EXPECT_EQ(bytes_of(file("document.docx")), signed_docx);
  // Here Word is made visible; the two-argument mode leaves this call out.
  EXPECT_NE(std::find(transcript().begin(), transcript().end(), "#0 put 0x17(BOOL 1)"), transcript().end());

  // A copy left there before is replaced whole.
  std::ofstream(fs::u8path(copy), std::ios::binary) << "an older copy";
  starter.recording = std::make_shared<Recording>();
  open(request("document.docx", false, 2));
  EXPECT_EQ(bytes_of(fs::u8path(copy)), unsigned_docx);

  // Compound and RTF files are opened under their own path with their signature blocks still
  // attached.
  for (const char* name : {"book.xls", "letter.rtf"}) {
    starter.recording = std::make_shared<Recording>();
    const std::string before = bytes_of(file(name));
    open(request(name, false, 2));
    EXPECT_EQ(opened(), file(name).u8string()) << name;
    EXPECT_EQ(bytes_of(file(name)), before) << name;
  }
  EXPECT_TRUE(box_texts().empty()) << testing::PrintToString(box_texts());
}

TEST_F(OfficeOpen, CmsModeCopiesWithoutCutting) {
  sign("document.docx", 1);
  const std::string signed_docx = bytes_of(file("document.docx"));
  propsheet::OfficeRequest r = request("document.docx", true, 1);
  // The same request without cms_mode would have its block cut; here the result must equal the
  // signed document byte for byte.
  r.cms_mode = true;
  open(r);
  EXPECT_EQ(bytes_of(fs::u8path(r.result_path)), signed_docx);
}

TEST_F(OfficeOpen, UnknownTypeAndExtension) {
  open(request("archive.zip", true));
  EXPECT_NE(log_text().find("Не могу определить принадлежность файла " + file("archive.zip").u8string() +
                            " к документам MS Office"),
            std::string::npos);
  // The first opening reports to the log and the second by a box without the path. Exactly one box
  // at the end also proves that the first showed none.
  open(request("archive.zip", false));
  EXPECT_EQ(box_texts(),
            std::vector<std::string>{"Внутренняя ошибка|Не могу определить принадлежность файла к документам MS Office"});
  EXPECT_TRUE(transcript().empty());
  EXPECT_FALSE(fs::exists(file("result.zip")));
}

TEST_F(OfficeOpen, FailedCopyOrCutLeavesOfficeAloneAndTheOldResultWhole) {
  sign("document.docx", 3);
  const propsheet::OfficeRequest r = request("document.docx", true);
  // Stands for the result of an earlier run, which a copy that fails at its first write must not
  // damage.
  std::ofstream(fs::u8path(r.result_path), std::ios::binary) << "the old result";
  platform::file_fault_arm(platform::FileStep::write, 1);
  open(r);
  EXPECT_TRUE(platform::file_fault_fired());
  EXPECT_NE(log_text().find("Не могу копировать файл " + file("document.docx").u8string() + " в файл " + r.result_path),
            std::string::npos);
  EXPECT_EQ(bytes_of(fs::u8path(r.result_path)), "the old result");

  // Now the copy succeeds and the cutting fails. The empty transcript below covers both openings,
  // since the recording is not replaced between them.
  platform::file_fault_arm(platform::FileStep::truncate, 1);
  open(r);
  EXPECT_TRUE(platform::file_fault_fired());
  EXPECT_NE(log_text().find("Не могу отрезать ЭП в файле " + r.result_path), std::string::npos);
  EXPECT_TRUE(transcript().empty());

  // The same failures in the normal mode are boxes.
  platform::file_fault_arm(platform::FileStep::truncate, 1);
  open(request("document.docx", false));
  ASSERT_EQ(box_texts().size(), 1u);
  // Only the beginning is compared, as the path of the private copy follows it.
  EXPECT_EQ(box_texts()[0].rfind("Ошибка|Не могу отрезать ЭП в файле ", 0), 0u) << box_texts()[0];
  EXPECT_TRUE(transcript().empty());
}

TEST_F(OfficeOpen, AllBlocksCopyIsDeletedAndStillOpened) {
  // The document is empty, so after signing it consists of its block alone and cutting leaves
  // nothing. The extension decides for Word, and the path is still passed to it although the file
  // is gone.
  make("empty.docx", "");
  sign("empty.docx", 1);
  const propsheet::OfficeRequest r = request("empty.docx", true, 1);
  open(r);
  EXPECT_FALSE(fs::exists(fs::u8path(r.result_path)));
  EXPECT_EQ(opened(), r.result_path);
}

}  // namespace
}  // namespace propsheet_test
