// Lumeron64.dll's rundll32 entries with exact command lines, in a program
// run under a Russian system's code page (LANG=ru_RU.UTF-8: 1251).
#include "properties_wine_fixture.h"

namespace lumeron_test {
namespace {

TEST_F(Properties, EntriesTakeTheirLinesAsTheyStand) {
  // An unsigned file with a Cyrillic name, its path in the ANSI code page
  // of a Russian system.
  const fs::path cyrillic = folder_.path() / L"документ.txt";
  std::ofstream(cyrillic) << "text";
  testing_support::WindowsRun run = rundll32(L"CheckSignFile", cyrillic.wstring());
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(boxes(), "Ошибка проверки ЭП\terror\tФайл " + utf8(cyrillic) + " не подписан ЭП\n");

  // The two-path entry's malformed lines, each in the log.
  const std::wstring plain = (folder_ / "plain.txt").wstring();
  const std::pair<std::wstring, int> lines[] = {
      {plain + L"  " + plain, 1},
      {L"\"" + plain + L" x y", 2},
      {L"\"" + plain + L"\"x y z", 3},
  };
  // rundll32 ends with 0 whatever the entry answers: the log tells.
  for (const auto& [line, format] : lines) {
    run = rundll32(L"OpenInOffice2", line);
    EXPECT_EQ(run.code, 0u);
    EXPECT_NE(log().find("Неправильный формат (" + std::to_string(format) + ") командной строки"), std::string::npos)
        << log();
  }
  run = rundll32(L"OpenInOffice2", plain + L" " + plain + L".out");
  EXPECT_NE(log().find("Файл " + utf8(fs::path(plain)) + " не найден или не подписан ЭП"), std::string::npos);
}

// The smallest zip-based Word document the type test reads: a local header,
// a directory naming "word/document.xml", the end record pointing at it.
std::string word_document_bytes() {
  std::string bytes = std::string("PK\x03\x04") + std::string(120, '\0');
  const std::uint32_t directory = static_cast<std::uint32_t>(bytes.size());
  bytes += std::string("PK\x01\x02") + std::string(42, '\0') + "word/document.xml";
  bytes += std::string("PK\x05\x06") + std::string(12, '\0');
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((directory >> (8 * i)) & 0xFF);
  return bytes + std::string(2, '\0');
}

TEST_F(Properties, OfficeEntriesOpenASignedDocumentWithNoOfficeThere) {
  const fs::path document = folder_.path() / L"отчёт.docx";
  const std::string unsigned_bytes = word_document_bytes();
  std::ofstream(document, std::ios::binary) << unsigned_bytes;
  const console_test::KeySet& keys = console_test::key_set();
  ASSERT_EQ(cr_sign_fileW(keys.context, keys.user, document.wstring().c_str()), 0);
  // Recognised through its appended block: Word is looked for, and is not there.
  testing_support::WindowsRun run = rundll32(L"OpenInOffice", document.wstring());
  EXPECT_EQ(run.code, 0u);
  EXPECT_EQ(boxes(), "Ошибка\terror\tНе могу найти WinWord, чтобы открыть документ\n");
  // The two-path entry: the result file is the document without its block.
  const fs::path result = folder_.path() / L"результат.docx";
  run = rundll32(L"OpenInOffice2", L"\"" + document.wstring() + L"\" \"" + result.wstring() + L"\"");
  EXPECT_EQ(run.code, 0u);
  std::ifstream in(result, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), unsigned_bytes);
  EXPECT_NE(log().find("Результат ЭП записан в файл \"" + utf8(result) + "\""), std::string::npos) << log();
}

}  // namespace
}  // namespace lumeron_test
