// Starting other programs and opening documents, always with argument
// lists: no command line is ever built from data by hand.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One argument as it must stand in a Windows command line to be read back
// as it is (CommandLineToArgvW and the C runtime's rules).
std::wstring quote_argument(const std::wstring& argument);

// The program (quoted only when it has blanks: the first word of a command
// line is read without backslash escapes) and its quoted arguments.
std::wstring command_line_of(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts the program with the arguments, shown normally, without waiting
// for it; false when it could not start.
bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts the program with the arguments in a console of its own, shown
// minimised, and waits for its end without a time limit: its exit code,
// or -1 when it could not start.
int run_and_wait(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Opens a document with the shell's "open" verb, the folder as the working
// directory (ShellExecute on Windows, xdg-open elsewhere).
bool shell_open(const std::wstring& folder, const std::wstring& file);

// A program of the system's own folder ("rundll32.exe" → C:\windows\system32\rundll32.exe).
std::wstring system_program(const std::wstring& name);
// A program of the Windows folder itself ("explorer.exe" → C:\windows\explorer.exe).
std::wstring windows_program(const std::wstring& name);

}  // namespace platform
