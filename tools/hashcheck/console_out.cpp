/*
 * Puts the ConsoleOut interface on the C streams: texts go to stdout through console_bytes, typed
 * characters come from stdin, and one shared object serves the process.
 */
#include <cstdio>

#include "common/console_text.h"
#include "tools/hashcheck/checker.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hashcheck {
namespace {

class SystemConsoleOut : public ConsoleOut {
 public:
  void write(const std::string& utf8) override {
    const std::string bytes = common::console_bytes(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // Dots, percentages and the overwrite question end without a line break, so they need the
    // flush to show at once.
    std::fflush(stdout);
  }
  bool is_terminal() override {
#ifdef _WIN32
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
  }
  int read_char() override { return std::getchar(); }
};

}  // namespace

ConsoleOut& system_console_out() {
  static SystemConsoleOut console;
  return console;
}

}  // namespace hashcheck
