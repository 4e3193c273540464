/*
 * Loads an RTF file into a RichEdit control that is never shown and returns the text the control
 * then holds. The file is read whole into memory, a callback hands it over in pieces, and the text
 * is fetched before the window is destroyed.
 */
#include "testing/rich_edit_text.h"

#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {

std::wstring rich_edit_text(const std::filesystem::path& file) {
  // Loading the library registers the window class; without it the creation below finds no such
  // class.
  LoadLibraryW(L"riched20.dll");
  HWND edit = CreateWindowExW(0, RICHEDIT_CLASSW, L"", ES_MULTILINE, 0, 0, 400, 400, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (edit == nullptr) return L"<no RichEdit>";
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Source {
    const std::string& bytes;
    std::size_t at;
  } source{bytes, 0};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  // Called until it gives 0 bytes: with 10 bytes left and 4096 wanted it copies 10, and the next
  // call gives 0, which ends the stream.
  stream.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) -> DWORD {
    auto* s = reinterpret_cast<Source*>(cookie);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(wanted), s->bytes.size() - s->at);
    std::memcpy(buffer, s->bytes.data() + s->at, n);
    s->at += n;
    *given = static_cast<LONG>(n);
    return 0;
  };
  SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  std::wstring text(1 << 16, L'\0');
  GETTEXTEX get{};
  get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  get.flags = GT_DEFAULT;
  // Code page 1200 is UTF-16, matching the wchar_t buffer; `cb` above counts bytes, not
  // characters.
  get.codepage = 1200;
  const LRESULT length = SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  DestroyWindow(edit);
  return text;
}

}  // namespace testing_support
