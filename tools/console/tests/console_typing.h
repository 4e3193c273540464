// quillmark in a process of its own with keys typed into it: natively on a
// new pseudo-terminal that is its controlling one, each key written once
// the tool reads keys; on Windows in a new console of its own, the keys
// put in as input events (WriteConsoleInputW) as the keyboard would.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace console_test {

#ifdef _WIN32
struct ConsoleRun {
  DWORD code = 0xFFFFFFFF;
  std::string output;
};

void key_event(std::vector<INPUT_RECORD>& events, wchar_t c, WORD virtual_key, WORD scan, DWORD state);

// Starts quillmark in a new console, types `events` into it and waits for
// its end.
ConsoleRun run_in_console(const std::vector<std::wstring>& arguments, const std::vector<INPUT_RECORD>& events);
#else
struct TerminalRun {
  int code = -1;        // the exit status, -1 when killed or hung
  int signal = 0;       // the signal that ended it
  std::string output;
  bool put_back = false;  // line input and echo on again afterwards
};

// Runs quillmark with `arguments` on a new terminal. Each key (one write:
// an escape sequence stays together) is typed once the tool reads keys;
// with `terminate` the tool gets SIGTERM once it waits for the next key
// after them.
TerminalRun run_on_terminal(const std::vector<std::string>& arguments, const std::vector<std::string>& keys,
                            bool terminate = false);
#endif

struct TypedRun {
  int code = -1;
  std::string output;  // UTF-8, line ends "\n"
};

// The same on both systems: keys are UTF-8 texts of characters ("\r" is
// Enter).
TypedRun run_typed(const std::vector<std::string>& arguments, const std::vector<std::string>& keys);

}  // namespace console_test
