/*
 * Gives the tool its real console: texts are converted by console_bytes and written to the
 * standard streams, and keys come from a ConsoleKeys object. Each write is flushed, so a prompt
 * without a line end is visible before a key is awaited.
 */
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
  // Made on first use and kept until the process ends, so the second code of a key still waits for
  // the next call.
  static SystemConsole console;
  return console;
}

}  // namespace console
