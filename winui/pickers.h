// Message boxes, the file-open and folder pickers, icons and bitmaps.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/message_box.h"

namespace winui {

// A box over the owner (platform::message_box, so tests' hooks and the
// scripted mode see it); the button it was closed with.
int message_box(HWND owner, const std::wstring& text, const std::wstring& caption,
                platform::MessageIcon icon = platform::MessageIcon::none,
                platform::MessageButtons buttons = platform::MessageButtons::ok);

// `filter`: pairs of a description and its masks separated by '|'
// ("Сертификаты|*.cer;*.crt|Все файлы|*.*").
std::optional<std::wstring> pick_open_file(HWND owner, const std::wstring& filter);
std::optional<std::wstring> pick_folder(HWND owner, const std::wstring& title);

// Icons and bitmaps of a module's resources (null module: this code's).
HICON load_icon(int id, int size = 32, HINSTANCE module = nullptr);
HBITMAP load_bitmap(int id, HINSTANCE module = nullptr);

}  // namespace winui
