/*
 * Finds the module this code is linked into, converts text between UTF-8 and UTF-16, and reads
 * window texts.
 */
#include "winui/module.h"

#include "platform/codepage.h"

namespace winui {

HINSTANCE current_module() {
  HMODULE module = nullptr;
  // The function's own address picks the module, so inside a DLL the DLL's handle comes back, not
  // the program's.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&current_module), &module);
  return module;
}

std::wstring wide(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One place more for the terminating null; the resize drops it.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

}  // namespace winui
