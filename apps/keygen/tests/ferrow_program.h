// Ferrow.exe started as a user starts it, under Wine: the required settings
// written, the process started, its visible windows found by caption.
#pragma once

#include <windows.h>

#include <string>

#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"
#include "winui/tests/dialog_driver.h"

namespace ferrow_test {

// The settings the program needs to start, the keys on A:.
inline void set_required(testing_support::SettingsRegistry& registry, const std::wstring& library) {
  using testing_support::number_value;
  using testing_support::text_value;
  registry.user("pathSetupDll", text_value(platform::from_wide(library, platform::CodePage::utf8)));
  registry.user("fileName_gk.db3", text_value("a:\\gk.db3"));
  registry.user("fileName_uz.db3", text_value("a:\\uz.db3"));
  registry.user("fileSignSKey", text_value("a:\\sign.key"));
  registry.user("intSignSKeyDevice", number_value(0));
  registry.user("intGkuzDevice", number_value(0));
  registry.user("fileAdminPKBase", text_value("c:\\base\\admin.dat"));
  registry.user("filePKeyShablon", text_value("c:\\quillmark\\shablon.rtf"));
  registry.user("flagUseLog", number_value(0));
}

// The program with the test's environment; its handles closed by the owner.
inline PROCESS_INFORMATION start_ferrow() {
  std::wstring command = L"\"" + platform::program_directory() + L"Ferrow.exe\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    process = {};
  return process;
}

// A visible top-level window of `process_id` with this caption; null when
// none came within the time.
inline HWND window_of(DWORD process_id, const wchar_t* caption, unsigned timeout_ms = 30000) {
  HWND found = nullptr;
  winui_test::wait_until(
      [&] {
        for (HWND w = FindWindowW(nullptr, caption); w != nullptr; w = FindWindowExW(nullptr, w, nullptr, caption)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == process_id && IsWindowVisible(w)) found = w;
        }
        return found != nullptr;
      },
      timeout_ms);
  return found;
}

// Waits for the process to end; its exit code, or -1 when it did not end.
inline long finish_ferrow(PROCESS_INFORMATION& process, unsigned timeout_ms = 30000) {
  DWORD code = static_cast<DWORD>(-1);
  if (process.hProcess == nullptr) return -1;
  if (WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  else TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  process = {};
  return static_cast<long>(code);
}

}  // namespace ferrow_test
