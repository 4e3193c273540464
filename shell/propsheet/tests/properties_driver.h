// Wine's own Properties dialog of a file, played by a driver thread: its
// tabs, the signatures tab made current and its list read as the user sees
// it. Shared by the Wine tests and the Windows demo.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <shlobj.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/propsheet/page_controls.h"
#include "winui/controls.h"
#include "winui/tests/dialog_driver.h"

namespace lumeron_test {

inline const wchar_t page_caption[] = L"Цифровая подпись";

inline std::vector<std::wstring> tab_names(HWND sheet) {
  std::vector<std::wstring> names;
  HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
    wchar_t text[128] = {};
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    TabCtrl_GetItem(tabs, i, &item);
    names.push_back(text);
  }
  return names;
}

inline int index_of(const std::vector<std::wstring>& names, const wchar_t* name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// Runs Wine's Properties of `path` while `driver` plays the user; the
// message loop turns until the driver is done.
inline bool show_properties(const std::filesystem::path& path, std::function<bool()> driver) {
  std::atomic<bool> done{false};
  winui_test::DialogDriver playing([&] {
    const bool played = driver();
    done = true;
    return played;
  });
  // The item's own menu, as Explorer's right click gets it, told to show
  // its properties.
  PIDLIST_ABSOLUTE pidl = nullptr;
  IShellFolder* parent = nullptr;
  PCUITEMID_CHILD child = nullptr;
  IContextMenu* menu = nullptr;
  if (SHParseDisplayName(path.wstring().c_str(), nullptr, &pidl, 0, nullptr) == S_OK &&
      SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&parent), &child) == S_OK &&
      parent->GetUIObjectOf(nullptr, 1, &child, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&menu)) == S_OK) {
    HMENU items = CreatePopupMenu();
    menu->QueryContextMenu(items, 0, 1, 0x7FFF, CMF_NORMAL);
    CMINVOKECOMMANDINFO invoke = {};
    invoke.cbSize = sizeof invoke;
    invoke.lpVerb = "properties";
    invoke.nShow = SW_SHOW;
    menu->InvokeCommand(&invoke);
    DestroyMenu(items);
    menu->Release();
  }
  if (parent != nullptr) parent->Release();
  CoTaskMemFree(pidl);
  // A sheet the shell leaves modeless runs on this thread's messages.
  MSG message;
  while (!done) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageW(GetActiveWindow(), &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    Sleep(10);
  }
  return playing.finish();
}

// The page's list as the user sees it: each row's cells joined by '|'.
inline std::vector<std::wstring> list_rows(HWND page) {
  const winui::ListView list(page, IDC_SIGNATURE_LIST);
  const int columns = list.column_count();
  std::vector<std::wstring> rows;
  for (int row = 0; row < list.row_count(); ++row) {
    std::wstring joined;
    for (int column = 0; column < columns; ++column) {
      const std::wstring cell = list.cell(row, column);
      if (column > 0 && cell.empty()) continue;
      joined += (column == 0 ? L"" : L"|") + cell;
    }
    rows.push_back(joined);
  }
  return rows;
}

// The signatures tab made current; its page once it is filled.
inline HWND open_signature_tab(HWND sheet) {
  winui_test::wait_until([&] { return index_of(tab_names(sheet), page_caption) >= 0; });
  const int tab = index_of(tab_names(sheet), page_caption);
  if (tab < 0) return nullptr;
  PostMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  HWND page = nullptr;
  winui_test::wait_until([&] {
    page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page != nullptr && GetDlgItem(page, IDC_SIGNATURE_LIST) != nullptr &&
           winui::ListView(page, IDC_SIGNATURE_LIST).column_count() > 0;
  });
  return page;
}

}  // namespace lumeron_test
