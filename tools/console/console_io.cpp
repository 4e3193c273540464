#include "tools/console/console_io.h"

#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/lock.h"

#ifdef _WIN32
#include <conio.h>
#else
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#endif

namespace console {
namespace {

#ifndef _WIN32
// Runs `step` with the terminal taking single keys without echo.
template <typename Step>
auto with_single_keys(Step step) {
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  auto result = step();
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return result;
}
#endif

class SystemConsole : public ConsoleIo {
 public:
  void write(const std::string& utf8) override {
    const std::string bytes = console_bytes(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
  bool key_pressed() override {
#ifdef _WIN32
    return _kbhit() != 0;
#else
    if (!isatty(STDIN_FILENO)) return false;
    return with_single_keys([] {
      pollfd waiting{STDIN_FILENO, POLLIN, 0};
      return poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0;
    });
#endif
  }
  int read_key() override {
#ifdef _WIN32
    return _getch();
#else
    return with_single_keys([] {
      unsigned char c = 0;
      return read(STDIN_FILENO, &c, 1) == 1 ? static_cast<int>(c) : -1;
    });
#endif
  }
  std::int64_t now_seconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void pause_ms(unsigned milliseconds) override { platform::sleep_ms(milliseconds); }
};

}  // namespace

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
