// The module that holds the running code: the program, or the extension
// DLL that links this layer. Dialog resources are looked for there.
#pragma once

#include <windows.h>

#include <string>

namespace winui {

HINSTANCE current_module();

// A text as UTF-16 from UTF-8 and back (sources and tests are UTF-8).
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);

// The whole text of a window or a control.
std::wstring window_text(HWND window);

}  // namespace winui
