/*
 * Wraps the system's message box, pickers and image loading for callers that hold UTF-16 text.
 * Cancelling a picker gives nullopt, as does a folder choice without a file system path.
 */
#include "winui/pickers.h"

#include <commdlg.h>
#include <shlobj.h>

#include "winui/module.h"

namespace winui {

int message_box(HWND owner, const std::wstring& text, const std::wstring& caption, platform::MessageIcon icon,
                platform::MessageButtons buttons) {
  platform::MessageBoxCall call;
  call.owner = owner;
  call.text = utf8(text);
  call.caption = utf8(caption);
  call.icon = icon;
  call.buttons = buttons;
  return platform::message_box(call);
}

std::optional<std::wstring> pick_open_file(HWND owner, const std::wstring& filter) {
  // The system wants each part ended by a null and the list by one more: "A|*.a" becomes "A",
  // null, "*.a", null, null.
  std::wstring masks = filter + L"||";
  for (wchar_t& c : masks)
    if (c == L'|') c = L'\0';
  wchar_t path[MAX_PATH * 4] = {};
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = owner;
  open.lpstrFilter = masks.c_str();
  open.lpstrFile = path;
  // Counted in characters, not bytes: 260 * 4 = 1040.
  open.nMaxFile = sizeof path / sizeof path[0];
  open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetOpenFileNameW(&open)) return std::nullopt;
  return std::wstring(path);
}

std::optional<std::wstring> pick_folder(HWND owner, const std::wstring& title) {
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool found = SHGetPathFromIDListW(chosen, path) != FALSE;
  // The id list belongs to the caller and is freed before either return.
  CoTaskMemFree(chosen);
  if (!found) return std::nullopt;
  return std::wstring(path);
}

HICON load_icon(int id, int size, HINSTANCE module) {
  // With LR_SHARED the system owns the handle, so callers must not destroy it; the same holds for
  // load_bitmap.
  return static_cast<HICON>(
      LoadImageW(module ? module : current_module(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED));
}

HBITMAP load_bitmap(int id, HINSTANCE module) {
  return static_cast<HBITMAP>(
      LoadImageW(module ? module : current_module(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_SHARED));
}

}  // namespace winui
