/*
 * Converts UTF-8 text for output through wide characters, except on a UTF-8 terminal, where the
 * bytes pass unchanged.
 */
#include "common/console_text.h"

#include "platform/codepage.h"

#ifndef _WIN32
#include <langinfo.h>

#include <clocale>
#include <climits>
#include <cstring>
#include <cwchar>
#endif

namespace common {

std::string console_bytes(const std::string& utf8) {
#ifdef _WIN32
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp866);
#else
  // Worked out once, at the first call, which also switches the process's LC_CTYPE to the user's
  // locale; nl_langinfo and wcrtomb both depend on that.
  static const bool utf8_terminal = [] {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  if (utf8_terminal) return utf8;
  std::string out;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (wchar_t c : platform::to_wide(utf8, platform::CodePage::utf8)) {
    const std::size_t length = std::wcrtomb(bytes, c, &state);
    if (length == static_cast<std::size_t>(-1)) {
      out.push_back('?');
      // After a failed conversion the state is unspecified, so it is reset before the next
      // character.
      state = std::mbstate_t{};
    } else {
      out.append(bytes, length);
    }
  }
  return out;
#endif
}

}  // namespace common
