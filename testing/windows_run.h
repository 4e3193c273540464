// Runs a program for a test from the Windows side, with an exact command
// line: each argument quoted as CommandLineToArgvW and the C runtime read it
// back (wine64 started from Linux re-quotes what it is given). The quoting
// builds everywhere; the runner only on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One argument as it must stand in a command line to be read back as it is.
std::wstring quote_argument(const std::wstring& argument);

// The program (quoted only when it has blanks: the first word of a command
// line is read without backslash escapes) and its quoted arguments.
std::wstring command_line_of(const std::wstring& program, const std::vector<std::wstring>& arguments);

#ifdef _WIN32
struct WindowsRun {
  std::uint32_t code = 0xFFFFFFFF;  // the whole exit code; all ones when it could not start
  std::string output;               // its standard output, bytes as written
};

// Starts the program with the arguments, standard input empty, standard
// output captured, and waits up to `timeout_ms` for it.
WindowsRun run_windows_program(const std::wstring& program, const std::vector<std::wstring>& arguments,
                               unsigned timeout_ms = 60000);

// The same, with `input` on its standard input (then closed).
WindowsRun run_windows_program_with_input(const std::wstring& program, const std::vector<std::wstring>& arguments,
                                          const std::string& input, unsigned timeout_ms = 60000);

// The same with the whole command line as given, quotes and blanks as they
// stand (the program's own name first, as the program reads it).
WindowsRun run_windows_command_line(const std::wstring& program, const std::wstring& command_line,
                                    const std::string& input = std::string(), unsigned timeout_ms = 60000);
#endif

}  // namespace testing_support
