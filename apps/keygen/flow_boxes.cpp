#include "apps/keygen/flow_boxes.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/error_texts.h"
#include "platform/codepage.h"

namespace keygen {

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }

void error_box(common::DialogView& view, const std::string& text) {
  view.message_box(wide(text), error_caption, platform::MessageIcon::error);
}

bool ask_yes_no(common::DialogView& view, const std::string& text, const std::wstring& caption) {
  return view.message_box(wide(text), caption, platform::MessageIcon::question, platform::MessageButtons::yes_no) ==
         common::id_yes;
}

std::string text_of(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::vector<char> text(size > 0 ? size + 1 : 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  return text.data();
}

std::string formatted(const char* format, int code, const std::string& extra) {
  return text_of(format, code, common::CrErrorText(code), extra.c_str());
}

}  // namespace keygen
