// For the Windows demo: starts Tollend.exe beside it as a user would, shows
// each tab in turn (what it holds printed, a picture kept in
// build/test-artifacts/tollend_demo_<n>.png), views the key base of slot 1
// and its first key (the viewer pictured, the key's box in the log), then
// on the key-generation tab
// computes the control value of the file named on the command line into
// "hash.adm" on the removable drive chosen in the drive chooser; the
// program's message boxes (scripted: answered OK) are printed from their
// log at the end.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/settings/resources/tollend.rh"
#include "common/resources/shared_dialogs.rh"
#include "winui/module.h"
#include "winui/tests/dialog_driver.h"

namespace {

struct Shown {
  int control;
  const char* label;
};

// What each tab's text fields hold, by tab.
const Shown shown[][3] = {
    {{GENERAL_LOG_FILE, "журнал"}, {GENERAL_LIBRARY_FOLDER, "каталог библиотек"}, {0, nullptr}},
    {{SIGNING_KEY_FILE, "файл ключа ЭП"}, {SIGNING_MASK, "мастер-ключ"}, {0, nullptr}},
    {{CHECKING_OPERATOR, "оператор"}, {CHECKING_BASE, "БОК администраторов"}, {0, nullptr}},
    {{KEYINFO_EDIT_1, "слот 1"}, {KEYINFO_EDIT_2, "слот 2"}, {0, nullptr}},
    {{CRYPT_KEY_FILE, "сетевые ключи"}, {CRYPT_NUMBER, "номер"}, {0, nullptr}},
    {{KEYGEN_KEY_CARD, "шаблон карточки"}, {KEYGEN_VALUE_FILE, "файл для КЗ"}, {0, nullptr}},
};

HWND window_of(DWORD process, const wchar_t* caption) {
  HWND found = nullptr;
  winui_test::wait_until(
      [&] {
        for (HWND w = FindWindowW(nullptr, caption); w != nullptr; w = FindWindowExW(nullptr, w, nullptr, caption)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == process && IsWindowVisible(w)) found = w;
        }
        return found != nullptr;
      },
      30000);
  return found;
}

HWND sheet_of(HWND window) {
  for (HWND child = FindWindowExW(window, nullptr, WC_DIALOG, nullptr); child != nullptr;
       child = FindWindowExW(window, child, WC_DIALOG, nullptr))
    if (PropSheet_GetTabControl(child) != nullptr) return child;
  return nullptr;
}

// Texts of another process's windows: WM_GETTEXT, which the system
// carries across (a tab control's items it does not).
std::wstring text_of(HWND window) {
  wchar_t text[600] = {};
  SendMessageW(window, WM_GETTEXT, 600, reinterpret_cast<LPARAM>(text));
  return text;
}

// "Просмотр" of slot 1 on the key-information tab: the base viewer
// pictured, its first row selected from the keyboard and shown.
void view_first_key(DWORD process, HWND sheet, int tabs) {
  SendMessageW(sheet, PSM_SETCURSEL, 3, 0);
  if (tabs < 4) return;
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  std::printf("--- \"Просмотр\" of slot 1\n");
  winui_test::post_click(page, KEYINFO_VIEW_1);
  HWND viewer = window_of(process, L"Просмотр базы открытых ключей");
  if (viewer == nullptr) {
    std::printf("    the base viewer did not open\n");
    return;
  }
  HWND list = GetDlgItem(viewer, VIEW_KEYS_LIST);
  std::printf("    the base viewer lists %d entries\n", static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
  PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  Sleep(300);
  winui_test::screenshot(viewer, "tollend_demo_viewer");
  winui_test::post_click(viewer, IDOK);
  Sleep(1000);
  winui_test::post_click(viewer, IDCANCEL);
  winui_test::wait_until([&] { return !IsWindow(viewer); });
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::printf("usage: settings_demo <file whose control value is written>\n");
    return 2;
  }
  wchar_t folder[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, folder, MAX_PATH);
  std::wstring program = folder;
  program = program.substr(0, program.find_last_of(L'\\') + 1) + L"Tollend.exe";
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring box_log = std::wstring(temp) + L"tollend_demo_boxes.txt";
  DeleteFileW(box_log.c_str());
  SetEnvironmentVariableW(L"ZARN_MESSAGE_BOX_LOG", box_log.c_str());
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("Tollend.exe did not start\n");
    return 1;
  }
  int status = 1;
  HWND window = window_of(process.dwProcessId, L"Quillmark 5.7.5 параметры");
  HWND sheet = window != nullptr ? sheet_of(window) : nullptr;
  if (sheet != nullptr) {
    const int tabs = static_cast<int>(SendMessageW(PropSheet_GetTabControl(sheet), TCM_GETITEMCOUNT, 0, 0));
    std::printf("Tollend: %d tabs\n", tabs);
    for (int i = 0; i < tabs; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, i, 0);
      HWND page = PropSheet_GetCurrentPageHwnd(sheet);
      const std::wstring name = text_of(page);
      std::printf("--- %s\n", winui::utf8(name).c_str());
      const int row = tabs == 6 ? i : (i < 4 ? i : i + 1);
      for (const Shown& field : shown[row]) {
        if (field.label == nullptr) break;
        std::printf("    %s: %s\n", field.label, winui::utf8(text_of(GetDlgItem(page, field.control))).c_str());
      }
      winui_test::screenshot(window, "tollend_demo_" + std::to_string(i + 1));
    }
    view_first_key(process.dwProcessId, sheet, tabs);
    SendMessageW(sheet, PSM_SETCURSEL, tabs - 1, 0);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    std::printf("--- \"Вычислить КЗ\" for %s\n", winui::utf8(argv[1]).c_str());
    SendDlgItemMessageW(page, KEYGEN_VALUE_FILE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[1]));
    winui_test::post_click(page, KEYGEN_COMPUTE);
    if (HWND chooser = window_of(process.dwProcessId, L"Контрольное значение")) {
      for (const std::wstring& item : winui_test::list_items(chooser, SETTINGS_FILE_SYS_COMBO))
        std::printf("    the drive chooser lists %s\n", winui::utf8(item).c_str());
      winui_test::screenshot(chooser, "tollend_demo_chooser");
      winui_test::post_click(chooser, IDOK);
      winui_test::wait_until([&] { return !IsWindow(chooser); });
      status = 0;
    }
    Sleep(500);
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  }
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream log(box_log.c_str(), std::ios::binary);
  const std::string boxes((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::printf("Tollend's message boxes (caption, icon, text):\n%s", boxes.c_str());
  std::printf("Tollend ended with %lu\n", static_cast<unsigned long>(code));
  return status;
}
