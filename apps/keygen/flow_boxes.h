// The boxes the key generation flows and dialogs show over their window:
// texts composed in UTF-8, the error box, the Yes/No question, and the
// "%d (%s)" texts that name a result code with its meaning.
#pragma once

#include <string>

#include "common/dialog_view.h"

namespace keygen {

inline constexpr wchar_t error_caption[] = L"Ошибка";

std::wstring wide(const std::string& utf8);

// Caption "Ошибка", the error icon.
void error_box(common::DialogView& view, const std::string& text);
// Yes and No with the question icon: true for Yes.
bool ask_yes_no(common::DialogView& view, const std::string& text, const std::wstring& caption);

// `format` with the code, its text and then `extra` for its %d, %s, %s.
std::string formatted(const char* format, int code, const std::string& extra = std::string());
// printf into a text of any length.
std::string text_of(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace keygen
