/*
 * Starts quillmark as a child process, feeds it keystrokes and collects what it prints, with one
 * implementation per system behind the shared run_typed. On Windows the key records are queued
 * into the child's console in one go and the output comes back through a pipe. Elsewhere the
 * parent holds the master side of a pseudo-terminal and alternates between writing a key and
 * draining output. Both paths reduce "\r\n" to "\n", so tests can compare the same text. If the
 * pipe or the pseudo-terminal cannot be created, the result comes back with its defaults.
 */
#include "console_typing.h"

#include "platform/codepage.h"
#include "platform/library.h"

#ifdef _WIN32
#include "testing/windows_run.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#endif

namespace console_test {

#ifdef _WIN32

// Appends two records, key down and then key up, as a real key press does. A `c` of 0 is for keys
// without a character, such as Shift or an arrow.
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

ConsoleRun run_in_console(const std::vector<std::wstring>& arguments, const std::vector<INPUT_RECORD>& events) {
  ConsoleRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  // The pipe's ends were both created inheritable; the child is to get the write end only.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  const std::wstring program = platform::program_directory() + L"quillmark.exe";
  // Kept in a modifiable string because CreateProcessW may write into the command line buffer.
  std::wstring line = testing_support::command_line_of(program, arguments);
  const BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                                      nullptr, &startup, &process);
  // While the parent held its own copy of the write end, the read loop below would never see the
  // end of the pipe.
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return run;
  }
  // A process can be attached to one console at a time, so its own goes first. The child's console
  // may not exist yet, hence up to 500 tries 10 ms apart.
  FreeConsole();
  bool attached = false;
  for (int i = 0; i < 500 && !attached; ++i) {
    attached = AttachConsole(process.dwProcessId) != 0;
    if (!attached) Sleep(10);
  }
  if (attached) {
    // CONIN$ names the input buffer of the attached console, here the child's, whatever the
    // standard handles point to.
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteConsoleInputW(input, events.data(), static_cast<DWORD>(events.size()), &written);
      CloseHandle(input);
    }
    FreeConsole();
  }
  // The pipe is emptied before the wait for the process: a child blocked on a full pipe would not
  // end.
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &run.code);
  } else {
    // The code then stays at its default, 0xFFFFFFFF.
    TerminateProcess(process.hProcess, 0xFFFFFFFF);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  run.output = platform::from_wide(platform::to_wide(bytes, platform::CodePage::cp866), platform::CodePage::utf8);
  for (std::size_t at; (at = run.output.find("\r\n")) != std::string::npos;) run.output.erase(at, 1);
  return run;
}

TypedRun run_typed(const std::vector<std::string>& arguments, const std::vector<std::string>& keys) {
  std::vector<INPUT_RECORD> events;
  for (const std::string& key : keys) {
    for (wchar_t c : platform::to_wide(key, platform::CodePage::utf8)) {
      // Enter carries its virtual key and scan code; other characters go in as the character
      // alone.
      if (c == L'\r')
        key_event(events, c, VK_RETURN, 0x1C, 0);
      else
        key_event(events, c, 0, 0, 0);
    }
  }
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(platform::to_wide(argument, platform::CodePage::utf8));
  const ConsoleRun run = run_in_console(wide, events);
  return TypedRun{static_cast<int>(run.code), run.output};
}

#else

namespace {

// Line input switched off (ICANON cleared) is taken as the sign that the tool is waiting for
// single keys. The master side shows the mode the child has set on the slave.
bool reading_keys(int master) {
  termios mode{};
  return tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
}

// Waits up to `wait_ms` for the first output only; after that it takes what is already there and
// returns at the first empty poll.
void drain(int master, std::string& output, int wait_ms) {
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, wait_ms) == 1 && (ready.revents & POLLIN) != 0) {
    char chunk[4096];
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;
    output.append(chunk, static_cast<std::size_t>(got));
    wait_ms = 0;
  }
}

}  // namespace

TerminalRun run_on_terminal(const std::vector<std::string>& arguments, const std::vector<std::string>& keys,
                            bool terminate) {
  TerminalRun run;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  const std::string program =
      platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "quillmark";
  // The pointers borrow from `program` and `arguments`, which outlive the exec. The array is built
  // before the fork, so the child has nothing to allocate.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // TIOCSCTTY needs a session leader without a controlling terminal, which setsid provides. Exit
    // status 120 means that step failed, 127 that the program could not be started.
    setsid();
    close(master);
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(120);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(slave);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  pid_t done = 0;
  // Returns once the tool reads keys, the child has ended or the deadline has passed. Draining
  // meanwhile keeps the child from blocking on a full terminal buffer. A nonzero `done` means the
  // child has been reaped and must not be waited for again.
  auto wait_for_reading = [&] {
    while (!reading_keys(master) && std::chrono::steady_clock::now() < deadline && done == 0) {
      drain(master, run.output, 2);
      done = waitpid(child, &status, WNOHANG);
    }
  };
  for (const std::string& key : keys) {
    // A key written before the mode switch would be handled as line input and echoed by the
    // terminal itself.
    wait_for_reading();
    if (done != 0) break;
    drain(master, run.output, 5);
    if (write(master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) break;
    drain(master, run.output, 60);  // as fast as a quick typist
  }
  if (terminate) {
    wait_for_reading();
    if (done == 0) kill(child, SIGTERM);
  }
  while (done == 0 && (done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    drain(master, run.output, 10);
  // A child past the deadline is killed without its status being recorded, so `code` stays -1 and
  // `signal` 0.
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else {
    // What the child printed just before its end may still be in the terminal's buffer.
    drain(master, run.output, 0);
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  // Read after the child has ended but before the master is closed; line input and echo must both
  // be on.
  termios mode{};
  run.put_back = tcgetattr(master, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
  close(master);
  // The terminal's line ends.
  for (std::size_t at; (at = run.output.find("\r\n")) != std::string::npos;) run.output.erase(at, 1);
  return run;
}

TypedRun run_typed(const std::vector<std::string>& arguments, const std::vector<std::string>& keys) {
  const TerminalRun run = run_on_terminal(arguments, keys);
  return TypedRun{run.code, run.output};
}

#endif

}  // namespace console_test
