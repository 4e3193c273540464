// The document type past the appended signature blocks: zip layouts made by
// Python's zipfile, compound pieces and RTF, with real blocks appended by
// the core, and the end record's edges.
#include <filesystem>
#include <fstream>

#include "propsheet_fixture.h"
#include "shell/propsheet/office/office_type.h"
#include "testing/program_run.h"

namespace propsheet_test {
namespace {

constexpr std::size_t piece = 256;
const std::string compound_header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string wide_letters(const std::string& text) {
  std::string out;
  for (char c : text) out += std::string{c, '\0'};
  return out;
}

// A compound file's bytes: the header, then `pieces` zero pieces after a
// head of `head` bytes; `put` places text at an offset.
struct Blob {
  Blob(std::size_t head, std::size_t pieces) : bytes(head + pieces * piece, '\0') {
    bytes.replace(0, compound_header.size(), compound_header);
  }
  // `text` at `offset` of piece `index` counted from the end (0: the last).
  Blob& put(std::size_t index, std::size_t offset, const std::string& text) {
    bytes.replace(bytes.size() - (index + 1) * piece + offset, text.size(), text);
    return *this;
  }
  Blob& put_at(std::size_t offset, const std::string& text) {
    bytes.replace(offset, text.size(), text);
    return *this;
  }
  std::string bytes;
};

class OfficeType : public PropsheetTest {
 protected:
  int detect(const std::string& name, const std::string& bytes, std::int64_t appended = 0) {
    make(name, bytes);
    return propsheet::DetectOfficeType(file(name).u8string(), appended);
  }
  void sign(const std::string& name, int times) {
    const console_test::KeySet& keys = console_test::key_set();
    for (int i = 0; i < times; ++i) ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, file(name).wstring().c_str()), 0);
  }
  std::string bytes_of(const std::string& name) {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(OfficeType, ZipLayoutsAndRtfPastZeroAndThreeBlocks) {
  load();
  ASSERT_EQ(testing_support::run_program({"python3", OFFICE_SAMPLES, folder_.path().string()}).code, 0);
  make("letter.rtf", "{\\rtf1\\ansi " + std::string(200, 'r') + "}");
  const struct {
    const char* name;
    int type;
  } cases[] = {{"document.docx", propsheet::office_word_zip},
               {"book.xlsx", propsheet::office_excel_zip},
               {"plain.zip", propsheet::office_unknown},
               {"letter.rtf", propsheet::office_word}};
  for (const auto& c : cases) {
    EXPECT_EQ(propsheet::DetectOfficeType(libs_.core, file(c.name).u8string()), c.type) << c.name;
    sign(c.name, 3);
    EXPECT_EQ(propsheet::DetectOfficeType(libs_.core, file(c.name).u8string()), c.type) << c.name << " signed";
    // Without looking past the blocks the end record is not found.
    if (c.type >= propsheet::office_excel_zip) {
      EXPECT_EQ(propsheet::DetectOfficeType(file(c.name).u8string(), 0), propsheet::office_unknown) << c.name;
    }
  }
}

TEST_F(OfficeType, CompoundPiecesFromTheEnd) {
  load();
  Blob workbook_last(100, 6);
  workbook_last.put(0, 40, wide_letters("Workbook")).put(4, 40, wide_letters("WordDocument"));
  Blob signed_blob = workbook_last;
  make("signed.xls", signed_blob.bytes);
  sign("signed.xls", 3);
  EXPECT_EQ(propsheet::DetectOfficeType(libs_.core, file("signed.xls").u8string()), propsheet::office_excel_compound);

  const struct {
    const char* label;
    std::string bytes;
    int type;
  } cases[] = {
      {"Workbook last, WordDocument nearer the start", workbook_last.bytes, propsheet::office_excel_compound},
      {"WordDocument only", Blob(100, 3).put(2, 0, wide_letters("WordDocument")).bytes, propsheet::office_word},
      {"MSWordDoc", Blob(100, 3).put(1, 250 - 9, "MSWordDoc").bytes, propsheet::office_word},
      {"Microsoft Office Word", Blob(100, 2).put(0, 0, "Microsoft Office Word").bytes, propsheet::office_word},
      {"Word.Document before Workbook in one piece",
       Blob(100, 2).put(0, 0, wide_letters("Workbook")).put(0, 100, "Word.Document").bytes, propsheet::office_word},
      {"two-byte name whose last letter lies at 256 - n", Blob(100, 2).put(0, 234, wide_letters("Workbook")).bytes,
       propsheet::office_excel_compound},
      {"two-byte name whose last letter passes 256 - n", Blob(100, 2).put(0, 235, wide_letters("Workbook")).bytes,
       propsheet::office_unknown},
      {"one-byte letters are no two-byte name", Blob(100, 2).put(0, 0, "Workbook").bytes, propsheet::office_unknown},
      {"a name split over two pieces", Blob(100, 2).put(0, 0, "Document").put(1, 251, "Word.").bytes,
       propsheet::office_unknown},
      {"bytes before the last whole piece", Blob(100, 2).put_at(10, "MSWordDoc").bytes,
       propsheet::office_unknown},
      {"a head that is one whole piece is tested", Blob(0, 2).put(1, 20, "MSWordDoc").bytes, propsheet::office_word},
  };
  for (const auto& c : cases) EXPECT_EQ(detect("blob.doc", c.bytes), c.type) << c.label;

  // Pieces count from the end of the document, not of the file.
  Blob offset(100, 4);
  offset.put(1, 0, "MSWordDoc");
  EXPECT_EQ(detect("blob.doc", offset.bytes, 0), propsheet::office_word);
  EXPECT_EQ(detect("blob.doc", offset.bytes + std::string(100, 'b'), 100), propsheet::office_word);
  EXPECT_EQ(detect("blob.doc", offset.bytes, 256), propsheet::office_word);
  EXPECT_EQ(detect("blob.doc", offset.bytes, 512), propsheet::office_unknown);
}

TEST_F(OfficeType, ShortFilesAndEndRecordEdges) {
  ASSERT_EQ(testing_support::run_program({"python3", OFFICE_SAMPLES, folder_.path().string()}).code, 0);
  const std::string docx = bytes_of("document.docx");
  const std::size_t record = docx.rfind("PK\x05\x06");
  ASSERT_EQ(record, docx.size() - 22);

  EXPECT_EQ(detect("short.rtf", "{\\rtf1" + std::string(93, ' ')), propsheet::office_unknown);
  EXPECT_EQ(detect("hundred.rtf", "{\\rtf1" + std::string(94, ' ')), propsheet::office_word);
  EXPECT_EQ(detect("missing.docx", docx), propsheet::office_word_zip);
  EXPECT_EQ(propsheet::DetectOfficeType(file("none.docx").u8string(), 0), propsheet::office_unknown);
  // P < 0: more appended than the file holds.
  EXPECT_EQ(detect("big.docx", docx, static_cast<std::int64_t>(docx.size())), propsheet::office_unknown);
  EXPECT_EQ(detect("big.docx", docx, INT64_MAX), propsheet::office_unknown);
  // D > P: the directory's offset behind the end record.
  std::string behind = docx;
  behind.replace(record + 16, 4, std::string("\xff\xff\xff\x7f", 4));
  EXPECT_EQ(detect("behind.docx", behind), propsheet::office_unknown);
  // The end record at offset 5 of the 22 bytes read: its offset field is
  // read from the file at its own place, past the bytes taken for blocks.
  EXPECT_EQ(detect("five.docx", docx + "12345678", 8 + 5), propsheet::office_word_zip);
  // ... and none when that place lies past the file's end.
  EXPECT_EQ(detect("five.docx", docx.substr(0, docx.size() - 5), 0), propsheet::office_unknown);
  // Only the directory is read: the local header's name does not count.
  std::string cut = docx;
  const std::size_t name = cut.rfind("word/document.xml");
  cut.replace(name, 17, "word/document.xm_");
  EXPECT_EQ(detect("cut.docx", cut), propsheet::office_unknown);
}

}  // namespace
}  // namespace propsheet_test
