// Conversions between the code pages the suite stores (1251 for texts,
// 866 for key identifiers), UTF-8 and wide strings.
#pragma once

#include <string>

namespace platform {

enum class CodePage { cp1251, cp866, utf8 };

// Bytes of an unassigned code are mapped to U+FFFD; characters that the
// code page lacks become '?'.
std::wstring to_wide(const std::string& bytes, CodePage page);
std::string from_wide(const std::wstring& text, CodePage page);

// The code page of the "ANSI" (narrow) exports: the system's on Windows,
// 1251 elsewhere, as on the Russian Windows the suite is made for.
// Returns false, leaving `out` empty, when the text exceeds max_chars.
bool ansi_to_wide(const char* text, std::wstring& out, std::size_t max_chars);

// The reverse: a text in the ANSI code page, characters it lacks as '?'.
std::string wide_to_ansi(const std::wstring& text);

namespace detail {
extern const char16_t cp1251_upper[128];
extern const char16_t cp866_upper[128];
}  // namespace detail

}  // namespace platform
