#include "platform/codepage.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

const char16_t* upper_table(CodePage page) {
  return page == CodePage::cp1251 ? detail::cp1251_upper : detail::cp866_upper;
}

void append_code_point(std::wstring& out, char32_t cp) {
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

std::wstring utf8_to_wide(const std::string& bytes) {
  std::wstring out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    char32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < bytes.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(static_cast<wchar_t>(0xFFFD));
      ++i;
      continue;
    }
    append_code_point(out, cp);
    i += extra + 1;
  }
  return out;
}

std::string wide_to_utf8(const std::wstring& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = static_cast<char32_t>(text[i]);
    if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
    } else if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::wstring to_wide(const std::string& bytes, CodePage page) {
  if (page == CodePage::utf8) return utf8_to_wide(bytes);
  const char16_t* upper = upper_table(page);
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    out.push_back(static_cast<wchar_t>(b < 0x80 ? b : upper[b - 0x80]));
  }
  return out;
}

std::string from_wide(const std::wstring& text, CodePage page) {
  if (page == CodePage::utf8) return wide_to_utf8(text);
  const char16_t* upper = upper_table(page);
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    if (static_cast<std::uint32_t>(w) < 0x80) {
      out.push_back(static_cast<char>(w));
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 128; ++k) {
      if (upper[k] == static_cast<char16_t>(w) && upper[k] != 0xFFFD) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.push_back(mapped);
  }
  return out;
}

bool ansi_to_wide(const char* text, std::wstring& out, std::size_t max_chars) {
  out.clear();
  if (text == nullptr) return false;
  std::size_t length = std::strlen(text);
  if (length > max_chars) return false;  // every ANSI byte is at least one wide character
#ifdef _WIN32
  if (length == 0) return true;
  int needed = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (needed <= 0 || static_cast<std::size_t>(needed) > max_chars) return false;
  out.resize(static_cast<std::size_t>(needed));
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &out[0], needed);
  return true;
#else
  out = to_wide(std::string(text, length), CodePage::cp1251);
  return true;
#endif
}

std::string wide_to_ansi(const std::wstring& text) {
#ifdef _WIN32
  if (text.empty()) return std::string();
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], needed, nullptr, nullptr);
  return out;
#else
  return from_wide(text, CodePage::cp1251);
#endif
}

}  // namespace platform
