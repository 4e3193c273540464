#include "tools/console/console_io.h"

#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/lock.h"
#include "tools/console/console_keys.h"

#ifndef _WIN32
#include <langinfo.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#endif

namespace console {
namespace {

class SystemConsole : public ConsoleIo {
 public:
  void write(const std::string& utf8) override {
    const std::string bytes = console_bytes(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
  bool key_pressed() override { return keys_.key_pressed(); }
  int read_key() override { return keys_.read_key(); }
  std::int64_t now_seconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void pause_ms(unsigned milliseconds) override { platform::sleep_ms(milliseconds); }

 private:
  ConsoleKeys keys_;
};

}  // namespace

void ConsoleIo::write_error(const std::string& utf8) {
  const std::string bytes = console_bytes(utf8);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

ConsoleIo& system_console() {
  static SystemConsole console;
  return console;
}

std::string console_bytes(const std::string& utf8) {
#ifdef _WIN32
  return platform::from_wide(platform::to_wide(utf8, platform::CodePage::utf8), platform::CodePage::cp866);
#else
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
      state = std::mbstate_t{};
    } else {
      out.append(bytes, length);
    }
  }
  return out;
#endif
}

}  // namespace console
