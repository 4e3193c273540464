// The tool as a process of its own: its exit status and its console bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/windows_run.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include "testing/program_run.h"
#endif

namespace {

class ConsoleProcess : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"console-process"};
  testing_support::SettingsRegistry registry_{folder_.path()};
};

#ifdef _WIN32

// The console's 866 bytes as UTF-8, its text-mode line ends as "\n".
std::string from_console(const std::string& oem) {
  std::string text = platform::from_wide(platform::to_wide(oem, platform::CodePage::cp866), platform::CodePage::utf8);
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

testing_support::WindowsRun run_tool(const std::vector<std::wstring>& arguments) {
  return testing_support::run_windows_program(platform::program_directory() + L"quillmark.exe", arguments);
}

// The system's own parser is the referee of the quoting.
TEST(WindowsRunner, QuotesAsCommandLineToArgvWReads) {
  const std::vector<std::wstring> arguments = {
      L"plain", L"", L"a b", L"a\"b", L"\"quoted\"", L"a\\b", L"a\\\\b", L"trailing\\", L"with space\\",
      L"\\\"", L"\\\\\"x", L"tab\there", L"Отчёт №1.txt", L"/dpe", L"*.*"};
  const std::wstring line = testing_support::command_line_of(L"C:\\Program Files\\q.exe", arguments);
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
  EXPECT_EQ(std::wstring(parsed[0]), L"C:\\Program Files\\q.exe");
  for (std::size_t i = 0; i < arguments.size(); ++i)
    EXPECT_EQ(std::wstring(parsed[i + 1]), arguments[i]) << i;
  LocalFree(parsed);
}

TEST_F(ConsoleProcess, MissingSettingEndsWithTheWholeCode) {
  const testing_support::WindowsRun run = run_tool({L"/s", L"a.txt"});
  EXPECT_EQ(run.code, 1111u);
  const std::string out = from_console(run.output);
  EXPECT_NE(out.find("QUILLMARK V5.7.5"), std::string::npos);
  EXPECT_NE(out.find("Не могу прочитать параметр pathSetupDll из реестра!\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Код возврата"), std::string::npos);
}

TEST_F(ConsoleProcess, QuotedArgumentsReachThePlan) {
  console_test::put_required_settings(registry_);
  // The plan, then the main key that is not on A:.
  const testing_support::WindowsRun run = run_tool({L"/cp", L"\"my dir\\a b.txt\""});
  EXPECT_EQ(run.code, 1111u);
  const std::string out = from_console(run.output);
  EXPECT_NE(out.find("Режим обработки для \"my dir\\a b.txt\" :\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nКод возврата = 1111"), std::string::npos) << out;
}

#else

testing_support::ProgramRun run_tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {platform::from_wide(platform::program_directory(), platform::CodePage::utf8) +
                                      "quillmark"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return testing_support::run_program(command, true);
}

TEST_F(ConsoleProcess, ExitStatusesKeepEightBits) {
  testing_support::EnvironmentScope locale;
  locale.set("LC_ALL", L"C.UTF-8");
  testing_support::ProgramRun run = run_tool({"/s", "a.txt"});
  EXPECT_EQ(run.code, 250);  // 1111
  EXPECT_NE(run.output.find("Не могу прочитать параметр pathSetupDll из реестра!\n"), std::string::npos)
      << run.output;
  console_test::put_required_settings(registry_);
  run = run_tool({});
  EXPECT_EQ(run.code, 11);
  run = run_tool({"/cp", "my dir\\отчёт.txt"});  // the plan, then no main key on A:
  EXPECT_EQ(run.code, 250);
  EXPECT_NE(run.output.find("Режим обработки для \"my dir\\отчёт.txt\" :\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nКод возврата = 1111"), std::string::npos);
}

#endif

}  // namespace
