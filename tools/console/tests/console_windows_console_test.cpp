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
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/windows_run.h"

namespace {

namespace fs = std::filesystem;
using console_test::key_set;

struct ConsoleRun {
  DWORD code = 0xFFFFFFFF;
  std::string output;
};

void key_event(std::vector<INPUT_RECORD>& events, wchar_t c, WORD virtual_key, WORD scan, DWORD state) {
  for (BOOL down : {TRUE, FALSE}) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.wVirtualScanCode = scan;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    record.Event.KeyEvent.dwControlKeyState = state;
    events.push_back(record);
  }
}

// Starts quillmark in a new console, types `events` into it and waits for
// its end.
ConsoleRun run_in_console(const std::vector<std::wstring>& arguments, const std::vector<INPUT_RECORD>& events) {
  ConsoleRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  const std::wstring program = platform::program_directory() + L"quillmark.exe";
  std::wstring line = testing_support::command_line_of(program, arguments);
  const BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return run;
  }
  FreeConsole();
  bool attached = false;
  for (int i = 0; i < 500 && !attached; ++i) {
    attached = AttachConsole(process.dwProcessId) != 0;
    if (!attached) Sleep(10);
  }
  if (attached) {
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteConsoleInputW(input, events.data(), static_cast<DWORD>(events.size()), &written);
      CloseHandle(input);
    }
    FreeConsole();
  }
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &run.code);
  } else {
    TerminateProcess(process.hProcess, 0xFFFFFFFF);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  run.output = platform::from_wide(platform::to_wide(bytes, platform::CodePage::cp866), platform::CodePage::utf8);
  for (std::size_t at; (at = run.output.find("\r\n")) != std::string::npos;) run.output.erase(at, 1);
  return run;
}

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
  const ConsoleRun run = run_in_console({L"/s", platform::to_wide(file("a.txt"), platform::CodePage::utf8)}, events);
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
  const ConsoleRun run = run_in_console({L"/s", platform::to_wide(file("a.txt"), platform::CodePage::utf8)}, events);
  EXPECT_EQ(run.code, 100u) << run.output;
  EXPECT_NE(run.output.find("Пароль: *\n\nПароль неверен!\nКод возврата = 100"), std::string::npos) << run.output;
}

}  // namespace

#endif
