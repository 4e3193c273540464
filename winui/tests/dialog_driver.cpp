/*
 * Lets a test's second thread find a dialog that another thread is running, read its controls and
 * drive it. The usual path is wait_for_dialog for the window, control_text or list_items for its
 * state, then post_click or post_notice, whose effect has to be awaited with wait_until because
 * posting returns at once. DialogDriver owns the thread: its result becomes readable through
 * finish, which joins first, and a false result makes it cancel the process's dialogs so that the
 * thread blocked in a modal loop can return.
 */
#include "winui/tests/dialog_driver.h"

#include <commctrl.h>

#include <cstdint>

#include "winui/controls.h"
#include "winui/module.h"

namespace winui_test {
namespace {

// Passed by address through EnumWindows. A null caption accepts any caption, and `found` stays
// null until match accepts a window.
struct Search {
  const wchar_t* caption;
  HWND other_than;
  HWND found = nullptr;
};

// Returning TRUE moves on to the next window, FALSE ends the enumeration at the first hit.
// L"#32770" is the system's dialog class; a class name too long for the buffer is cut to 15
// characters and so cannot compare equal to it.
BOOL CALLBACK match(HWND window, LPARAM search_address) {
  Search& search = *reinterpret_cast<Search*>(search_address);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || window == search.other_than) return TRUE;
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (wcscmp(name, L"#32770") != 0) return TRUE;
  if (search.caption && winui::window_text(window) != search.caption) return TRUE;
  search.found = window;
  return FALSE;
}

// Keeps enumerating after a hit, so nested dialogs get their Cancel too. It is posted rather than
// sent, so this thread does not wait for the dialogs to handle it.
BOOL CALLBACK cancel_dialog(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (process == GetCurrentProcessId() && wcscmp(name, L"#32770") == 0)
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return TRUE;
}

}  // namespace

// The condition is tested before the clock, so it runs at least once even with a timeout of 0.
bool wait_until(const std::function<bool()>& condition, unsigned timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
  return true;
}

HWND wait_for_dialog(const wchar_t* caption, unsigned timeout_ms, HWND other_than) {
  Search search{caption, other_than};
  wait_until(
      [&] {
        EnumWindows(match, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout_ms);
  return search.found;
}

std::wstring control_text(HWND dialog, int control) { return winui::window_text(GetDlgItem(dialog, control)); }

std::vector<std::wstring> list_items(HWND dialog, int control) {
  const winui::ItemList list(dialog, control);
  std::vector<std::wstring> items;
  for (int i = 0, n = list.count(); i < n; ++i) items.push_back(list.item(i));
  return items;
}

void post_click(HWND dialog, int control) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

void post_notice(HWND dialog, int control, int code) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

bool screenshot(HWND window, const std::string& name) {
  const std::wstring folder = L"Z:" + winui::wide(ZARN_ARTIFACTS_DIR);
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"/" + winui::wide(name) + L".png";
  // A picture left by an earlier run would otherwise pass the size check below before the new one
  // is written.
  DeleteFileW(file.c_str());
  // Raised above other tests' windows for the moment of the picture; the
  // root window cropped to it (Wine's windows have no frames of their own).
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r{};
  GetWindowRect(window, &r);
  wchar_t crop[64];
  // A window from (100, 50) to (500, 350) gives 400x300+100+50.
  swprintf(crop, 64, L"%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
  std::wstring line = L"Z:\\usr\\bin\\import -window root -crop " + std::wstring(crop) + L" " +
                      winui::wide(ZARN_ARTIFACTS_DIR) + L"/" + winui::wide(name) + L".png";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  bool made = false;
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A Unix program's handle does not tell its end: the picture is done
    // when its file has stopped growing.
    std::int64_t last_size = -1;
    made = wait_until(
        [&] {
          WIN32_FILE_ATTRIBUTE_DATA data{};
          if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return false;
          const std::int64_t size = data.nFileSizeLow;
          // Two equal, nonzero readings in a row are needed: sizes 0, 4096, 9000, 9000 succeed at
          // the fourth. Starting from -1 keeps the first reading from matching.
          const bool stable = size > 0 && size == last_size;
          last_size = size;
          if (!stable) Sleep(100);
          return stable;
        },
        20000);
  }
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return made;
}

// `succeeded_` is declared before `thread_`, so it is initialised before the thread that writes it
// can start.
DialogDriver::DialogDriver(std::function<bool()> driver)
    : thread_([this, driver] {
        succeeded_ = driver();
        if (!succeeded_) EnumWindows(cancel_dialog, 0);
      }) {}

DialogDriver::~DialogDriver() { finish(); }

// The join makes the thread's write to `succeeded_` visible here. A later call, such as the
// destructor's, finds nothing to join and returns the stored result.
bool DialogDriver::finish() {
  if (thread_.joinable()) thread_.join();
  return succeeded_;
}

}  // namespace winui_test
