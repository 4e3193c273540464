/*
 * Carries out the setup's steps through Windows calls and through the system's own helper
 * programs. Helper paths come from program(), whose failure shows as a bare name without a folder;
 * system_programs_found() tests for that, so it belongs before any step that starts a helper.
 * restart_needed() reads a process-wide flag that extraction sets, so its answer counts only after
 * extract(). The shell restart and the reboot return nothing, and of the two only reboot() shows
 * its failures to the user.
 */
#include "installer/windows/windows_setup_system.h"

#include <windows.h>
#include <ddeml.h>
#include <objbase.h>

#include "common/registry_params.h"
#include "installer/windows/payload_extract.h"
#include "installer/windows/replacing_file.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/launcher.h"
#include "platform/message_box.h"

namespace installer {
namespace {

// The programs the installer starts, each from the system's folders only:
// regedit and Explorer live in the Windows folder itself.
#ifdef _WIN64
const wchar_t* const importer = L"reg.exe";
#else
const wchar_t* const importer = L"regedit.exe";
#endif
const wchar_t* const system_programs[] = {L"regsvr32.exe", importer, L"taskkill.exe", L"explorer.exe"};

std::wstring program(const wchar_t* name) {
  if (name == std::wstring(L"regedit.exe") || name == std::wstring(L"explorer.exe")) {
    wchar_t folder[MAX_PATH];
    // The length returned is the size needed when the buffer is too short, so a value of MAX_PATH
    // or more means the folder was not written.
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return name;
    return std::wstring(folder, length) + L"\\" + name;
  }
  return platform::system_program(name);
}

using RunAsUser = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

// wdc.dll's entry that starts a program as the interactive user, from the
// system's folder only; null without it.
RunAsUser run_as_user() {
  // The module is left loaded because the returned address points into it.
  HMODULE wdc = LoadLibraryExW(L"wdc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (wdc == nullptr) return nullptr;
  return reinterpret_cast<RunAsUser>(reinterpret_cast<void*>(GetProcAddress(wdc, "WdcRunTaskAsInteractiveUser")));
}

// DdeInitializeA needs a callback, but the transactions here are synchronous and give their
// results directly.
HDDEDATA CALLBACK no_callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// The text shown is just the name of the Windows call that failed.
void show_failure(const char* function) {
  platform::MessageBoxCall call;
  call.owner = GetActiveWindow();
  call.text = function;
  call.caption = "Quillmark Install - Can not shutdown";
  call.icon = platform::MessageIcon::error;
  platform::message_box(call);
}

}  // namespace

// A 32-bit installer on 64-bit Windows gets the machine's real architecture here, where
// GetSystemInfo would describe the 32-bit environment.
bool WindowsSetupSystem::native_64bit() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

std::optional<std::wstring> WindowsSetupSystem::installed_library() {
  common::ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  std::string text;
  const int failed = common::ReeReadParam(machine, user, "dll_path", &text, nullptr);
  common::ReeClose(&machine, &user);
  // A failed read and an empty dll_path both count as no installed library.
  if (failed != 0 || text.empty()) return std::nullopt;
  return platform::to_wide(text, platform::CodePage::utf8);
}

bool WindowsSetupSystem::system_programs_found() {
  for (const wchar_t* name : system_programs) {
    // A path equal to the bare name means no system folder was found for it, and starting it would
    // leave the choice to the search path.
    const std::wstring path = program(name);
    if (path == name || !platform::path_exists(path)) return false;
  }
  return true;
}

int WindowsSetupSystem::extract(const std::wstring& folder) { return extract_payload(archive_, folder); }

bool WindowsSetupSystem::restart_needed() { return extraction_replaced_files(); }

// With /s regsvr32 shows no result box, which would otherwise hold up the wait until someone
// closed it.
int WindowsSetupSystem::register_server(const std::wstring& library) {
  return platform::run_and_wait(program(L"regsvr32.exe"), {L"/s", library});
}

int WindowsSetupSystem::import_registry(const std::wstring& file) {
#ifdef _WIN64
  // The suite's machine settings live in the 32-bit view, where every one
  // of its programs reads; a 64-bit regedit would write the 64-bit one.
  return platform::run_and_wait(program(importer), {L"import", file, L"/reg:32"});
#else
  // Here /s keeps regedit from asking for confirmation.
  return platform::run_and_wait(program(importer), {L"/s", file});
#endif
}

// Sends the commands in order over one conversation and stops at the first that fails, without
// undoing the earlier ones. An empty list succeeds if Program Manager answers the connection.
bool WindowsSetupSystem::program_manager(const std::vector<std::string>& commands) {
  DWORD instance = 0;
  if (DdeInitializeA(&instance, no_callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return false;
  HSZ service = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
  HCONV conversation = DdeConnect(instance, service, service, nullptr);
  bool ok = conversation != nullptr;
  for (const std::string& command : commands) {
    if (!ok) break;
    // The size includes the terminating null that CF_TEXT calls for; each command may take up to
    // 10000 milliseconds.
    ok = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                              static_cast<DWORD>(command.size() + 1), conversation, nullptr, CF_TEXT,
                              XTYP_EXECUTE, 10000, nullptr) != nullptr;
  }
  if (conversation != nullptr) DdeDisconnect(conversation);
  DdeFreeStringHandle(instance, service);
  DdeUninitialize(instance);
  return ok;
}

bool WindowsSetupSystem::can_restart_shell() { return run_as_user() != nullptr; }

void WindowsSetupSystem::restart_shell() {
  platform::run_and_wait(program(L"taskkill.exe"), {L"/F", L"/IM", L"explorer.exe"});
  CoInitialize(nullptr);
  // The old Explorer is ended first. The new one starts as the interactive user if wdc.dll offers
  // the entry, else through the ordinary start.
  if (RunAsUser run = run_as_user()) {
    run(program(L"explorer.exe").c_str(), platform::system_program(L"").c_str(), 0x39);
  } else {
    platform::start_program(program(L"explorer.exe"), {});
  }
}

void WindowsSetupSystem::reboot() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    show_failure("OpenProcessToken");
    return;
  }
  TOKEN_PRIVILEGES privileges{};
  LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges can report success without granting the privilege, so the last error
  // decides. It is read before CloseHandle, which could change it.
  const bool adjusted = GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  if (!adjusted) {
    show_failure("AdjustTokenPrivileges");
    return;
  }
  // Success means only that the restart has begun; ExitWindowsEx does not wait for it.
  if (!ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED)) show_failure("ExitWindowsEx");
}

}  // namespace installer
