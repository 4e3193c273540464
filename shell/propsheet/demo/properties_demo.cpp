// For the Windows demo: Wine's Properties of the file named on the command
// line with the extension registered. The "Цифровая подпись" tab is made
// current; when the settings ask for the administrators' base check, the
// drive chooser's first choice is taken; the tab's rows are printed (signer
// and verdict) and the pictures kept (build/test-artifacts/
// propsheet_demo_drive.png, propsheet_demo_tab.png). Exit code 0 when the
// tab showed at least one row.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../tests/properties_driver.h"
#include "common/shared_dialog_forms.h"
#include "winui/module.h"

namespace {

void print_list(const char* title, const std::vector<std::wstring>& items) {
  std::printf("%s\n", title);
  for (const std::wstring& item : items) std::printf("    %s\n", winui::utf8(item).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: propsheet_demo <file>\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::vector<std::wstring> tabs, drives, rows;
  lumeron_test::show_properties(argv[1], [&] {
    HWND sheet = winui_test::wait_for_dialog();
    if (sheet == nullptr) return false;
    winui_test::wait_until([&] { return lumeron_test::index_of(lumeron_test::tab_names(sheet),
                                                               lumeron_test::page_caption) >= 0; });
    tabs = lumeron_test::tab_names(sheet);
    const int tab = lumeron_test::index_of(tabs, lumeron_test::page_caption);
    if (tab >= 0) {
      PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
      if (HWND chooser = winui_test::wait_for_dialog(L"Проверка БОК администраторов", 5000)) {
        drives = winui_test::list_items(chooser, common::propsheet_file_sys.combo);
        winui_test::screenshot(chooser, "propsheet_demo_drive");
        winui_test::post_click(chooser, IDOK);
        winui_test::wait_until([&] { return !IsWindow(chooser); });
      }
      if (HWND page = lumeron_test::open_signature_tab(sheet)) {
        winui_test::wait_until([&] { return !lumeron_test::list_rows(page).empty(); });
        rows = lumeron_test::list_rows(page);
      }
    }
    winui_test::screenshot(sheet, "propsheet_demo_tab");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  });
  print_list("tabs:", tabs);
  if (!drives.empty()) print_list("the administrators' base check, the drive chooser offers:", drives);
  print_list("the signatures tab (signer|verdict):", rows);
  CoUninitialize();
  return rows.empty() ? 1 : 0;
}
