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

}  // namespace
}  // namespace lumeron_test
