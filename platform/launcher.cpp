#include "platform/launcher.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include "platform/codepage.h"
extern char** environ;
#endif

namespace platform {

std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which is then escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  quoted.push_back(L'"');
  return quoted;
}

std::wstring command_line_of(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
  for (const std::wstring& argument : arguments) line += L" " + quote_argument(argument);
  return line;
}

#ifdef _WIN32
namespace {

// The started process's handle (its thread's closed), or null.
HANDLE create_process(const std::wstring& program, const std::vector<std::wstring>& arguments, WORD show,
                      DWORD flags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION process{};
  std::wstring line = command_line_of(program, arguments);
  if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace

bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  HANDLE process = create_process(program, arguments, SW_SHOWNORMAL, 0);
  if (process == nullptr) return false;
  CloseHandle(process);
  return true;
}

int run_and_wait(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  HANDLE process = create_process(program, arguments, SW_SHOWMINNOACTIVE, CREATE_NEW_CONSOLE);
  if (process == nullptr) return -1;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process, &code) != 0;
  CloseHandle(process);
  return known ? static_cast<int>(code) : -1;
}

bool shell_open(const std::wstring& folder, const std::wstring& file) {
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", file.c_str(), L"", folder.c_str(), SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

namespace {

std::wstring program_in(UINT (WINAPI* folder_of)(LPWSTR, UINT), const std::wstring& name) {
  wchar_t folder[MAX_PATH];
  const UINT length = folder_of(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return name;
  return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

std::wstring system_program(const std::wstring& name) { return program_in(GetSystemDirectoryW, name); }

std::wstring windows_program(const std::wstring& name) { return program_in(GetSystemWindowsDirectoryW, name); }
#else
namespace {

bool spawn(const std::string& program, const std::vector<std::string>& arguments, const char* folder,
           pid_t* started = nullptr) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 29)
  if (folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
#else
  (void)folder;
#endif
  pid_t child = 0;
  const int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != nullptr) *started = child;
  return failed == 0;
}

}  // namespace

bool start_program(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::vector<std::string> narrow;
  for (const std::wstring& argument : arguments) narrow.push_back(from_wide(argument, CodePage::utf8));
  return spawn(from_wide(program, CodePage::utf8), narrow, nullptr);
}

int run_and_wait(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::vector<std::string> narrow;
  for (const std::wstring& argument : arguments) narrow.push_back(from_wide(argument, CodePage::utf8));
  pid_t child = 0;
  if (!spawn(from_wide(program, CodePage::utf8), narrow, nullptr, &child)) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool shell_open(const std::wstring& folder, const std::wstring& file) {
  const std::string where = from_wide(folder, CodePage::utf8);
  return spawn("xdg-open", {from_wide(file, CodePage::utf8)}, where.c_str());
}

std::wstring system_program(const std::wstring& name) { return name; }
std::wstring windows_program(const std::wstring& name) { return name; }
#endif

}  // namespace platform
