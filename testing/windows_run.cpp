/*
 * Runs a Windows program and collects its exit code and standard output. The runners that take an
 * argument list build a command line and pass it down to run_windows_command_line, which connects
 * the pipes, starts the program, reads its output to the end and then waits for it. Quoting is
 * left to the platform launcher, so tests quote exactly as it does.
 */
#include "testing/windows_run.h"

#include "platform/launcher.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testing_support {

std::wstring quote_argument(const std::wstring& argument) { return platform::quote_argument(argument); }

std::wstring command_line_of(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  return platform::command_line_of(program, arguments);
}

#ifdef _WIN32
WindowsRun run_windows_program(const std::wstring& program, const std::vector<std::wstring>& arguments,
                               unsigned timeout_ms) {
  return run_windows_program_with_input(program, arguments, std::string(), timeout_ms);
}

WindowsRun run_windows_program_with_input(const std::wstring& program, const std::vector<std::wstring>& arguments,
                                          const std::string& input_text, unsigned timeout_ms) {
  return run_windows_command_line(program, command_line_of(program, arguments), input_text, timeout_ms);
}

WindowsRun run_windows_command_line(const std::wstring& program, const std::wstring& command_line,
                                    const std::string& input_text, unsigned timeout_ms) {
  WindowsRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  // Both ends were created inheritable; the child needs only the write end.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = INVALID_HANDLE_VALUE;
  // NUL gives end of file at the first read, so a program that reads its input does not hang.
  if (input_text.empty()) {
    input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                        nullptr);
  } else {
    // A short input fits the pipe's buffer: written whole before the start.
    HANDLE input_write = nullptr;
    if (CreatePipe(&input, &input_write, &inherit, 0)) {
      // If the child inherited this end, its own standard input would never reach its end, even
      // after the close below.
      SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
      DWORD written = 0;
      WriteFile(input_write, input_text.data(), static_cast<DWORD>(input_text.size()), &written, nullptr);
      CloseHandle(input_write);
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a copy that can be changed.
  std::wstring line = command_line;
  const BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  // Must come before the reading: while this process holds a write end, ReadFile never sees the
  // pipe close.
  CloseHandle(write_end);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (started) {
    // Output is drained before the wait, as a child that fills the pipe would block on its write
    // and never exit.
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
    if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (GetExitCodeProcess(process.hProcess, &code)) run.code = code;
    } else {
      // After a timeout `code` keeps its initial all ones, as when the start failed, but the
      // output read so far is returned.
      TerminateProcess(process.hProcess, 0xFFFFFFFF);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return run;
}
#endif

}  // namespace testing_support
