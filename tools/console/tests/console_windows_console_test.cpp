// The tool in a real Windows console of its own: keys are typed into it as
// input events (WriteConsoleInputW), as the keyboard would, and what it
// prints is read from its standard output.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_modes_fixture.h"
#include "console_typing.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/windows_run.h"

namespace {

namespace fs = std::filesystem;
using console_test::key_event;
using console_test::key_set;
using console_test::run_in_console;

class ConsoleWindow : public console_test::ModesTest {};

TEST_F(ConsoleWindow, PasswordTypedIntoARealConsole) {
  drive_.put("prnd.db3");
  make("a.txt", "в консоли");
  std::vector<INPUT_RECORD> events;
  key_event(events, 0, VK_SHIFT, 0x2A, SHIFT_PRESSED);       // no code of its own
  key_event(events, 0, VK_UP, 0x48, ENHANCED_KEY);           // an arrow: two codes, both dropped
  key_event(events, L'x', 'X', 0x2D, 0);
  key_event(events, L'\b', VK_BACK, 0x0E, 0);
  for (char c : key_set().password) key_event(events, static_cast<wchar_t>(c), 0, 0, 0);
  key_event(events, L'\r', VK_RETURN, 0x1C, 0);
  const console_test::ConsoleRun run =
      run_in_console({L"/s", platform::to_wide(file("a.txt"), platform::CodePage::utf8)}, events);
  EXPECT_EQ(run.code, 0u) << run.output;
  EXPECT_NE(run.output.find("Пароль: *\b \b******\n\n### подписываются файлы:\n" + file("a.txt") +
                            "\nподписал: USER0001\n"),
            std::string::npos)
      << run.output;
}

TEST_F(ConsoleWindow, EscapeInARealConsole) {
  make("a.txt", "в консоли");
  std::vector<INPUT_RECORD> events;
  key_event(events, L'a', 'A', 0x1E, 0);
  key_event(events, 27, VK_ESCAPE, 0x01, 0);
  const console_test::ConsoleRun run =
      run_in_console({L"/s", platform::to_wide(file("a.txt"), platform::CodePage::utf8)}, events);
  EXPECT_EQ(run.code, 100u) << run.output;
  EXPECT_NE(run.output.find("Пароль: *\n\nПароль неверен!\nКод возврата = 100"), std::string::npos) << run.output;
}

}  // namespace

#endif
