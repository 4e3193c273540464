// For the Windows demo: plays Explorer's part for each file named on the
// command line: the registered extension made through CoCreateInstance, the
// shell's data object for the file, the menu built, printed and shown, its
// picture kept (build/test-artifacts/contextmenu_menu_<n>.png).
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "winui/module.h"
#include "winui/tests/dialog_driver.h"

namespace {

const CLSID extension_clsid = {0xC14F7681, 0x33D8, 0x11D3, {0xA0, 0x9B, 0x00, 0x50, 0x04, 0x02, 0xF3, 0x0B}};

// Set by wmain before each timer is started and read by owner_procedure when it fires, since a
// window procedure has no parameter of its own for the name.
std::string picture_name;

// Runs while TrackPopupMenuEx is still waiting in wmain: the menu's own message loop dispatches
// the owner's WM_TIMER, so the open menu can be photographed and closed with nobody at the mouse.
LRESULT CALLBACK owner_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    // Makes the timer fire once; left running, it would fire again 1.5 seconds later and could
    // close the next file's menu too early.
    KillTimer(window, wparam);
    // "#32768" is the system's window class for popup menus, which have no title to search by.
    if (HWND menu = FindWindowW(L"#32768", nullptr)) winui_test::screenshot(menu, picture_name);
    // Ends the menu's loop, so TrackPopupMenuEx returns and wmain goes on to the next file.
    EndMenu();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void print_menu(HMENU menu, const std::string& indent) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Zeroed and declared inside the loop, so an item without text, such as a separator, prints as
    // an empty line and not as the item before it.
    wchar_t text[128] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_ID | MIIM_SUBMENU;
    info.dwTypeData = text;
    info.cch = 128;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    std::printf("%s%s\n", indent.c_str(), winui::utf8(text).c_str());
    if (info.hSubMenu != nullptr) print_menu(info.hSubMenu, indent + "    ");
  }
}

IDataObject* shell_data(const std::wstring& path) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &pidl, 0, nullptr))) return nullptr;
  IShellFolder* parent = nullptr;
  PCUITEMID_CHILD child = nullptr;
  IDataObject* data = nullptr;
  if (SUCCEEDED(SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child))) {
    parent->GetUIObjectOf(nullptr, 1, &child, IID_IDataObject, nullptr, reinterpret_cast<void**>(&data));
    parent->Release();
  }
  // The child identifier points into pidl and is not freed by itself, so pidl must live until
  // GetUIObjectOf has returned.
  CoTaskMemFree(pidl);
  return data;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CoInitialize(nullptr);
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = owner_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"ContextMenuDemo";
  RegisterClassW(&window_class);
  HWND owner = CreateWindowW(L"ContextMenuDemo", L"Explorer", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                             nullptr, window_class.hInstance, nullptr);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::printf("--- the menu for %s\n", winui::utf8(argv[i]).c_str());
    IDataObject* data = shell_data(argv[i]);
    IShellExtInit* init = nullptr;
    IContextMenu* extension = nullptr;
    // The steps depend on each other from left to right, and the first failure skips the rest. The
    // pointers start as null, so the releases after the branch free just what was obtained.
    if (data == nullptr ||
        FAILED(CoCreateInstance(extension_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                reinterpret_cast<void**>(&init))) ||
        FAILED(init->Initialize(nullptr, data, nullptr)) ||
        FAILED(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&extension)))) {
      std::printf("the extension could not be made (is it registered?)\n");
      status = 1;
    } else {
      HMENU menu = CreatePopupMenu();
      // The extension may use identifiers 100 to 200. The code part of the result is the highest
      // offset used plus one: identifiers 100 to 104 give 5.
      const HRESULT used = extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL);
      std::printf("QueryContextMenu: %u command identifiers\n", static_cast<unsigned>(HRESULT_CODE(used)));
      print_menu(menu, "    ");
      picture_name = "contextmenu_menu_" + std::to_string(i);
      SetTimer(owner, 1, 1500, nullptr);
      // When the first item opens a submenu, that submenu is shown in place of the whole menu.
      // TPM_RETURNCMD makes a choice come back as the return value, which is ignored, so no
      // command is run.
      TrackPopupMenuEx(GetMenuItemCount(menu) > 0 && GetSubMenu(menu, 0) ? GetSubMenu(menu, 0) : menu,
                       TPM_RETURNCMD, 120, 120, owner, nullptr);
      DestroyMenu(menu);
      extension->Release();
    }
    if (init != nullptr) init->Release();
    if (data != nullptr) data->Release();
  }
  DestroyWindow(owner);
  CoUninitialize();
  std::fflush(stdout);
  return status;
}
