// What the tool does with the console: texts out (UTF-8 inside; 866 bytes
// to a Windows console, the locale's encoding to a Linux terminal), the
// keyboard, the clock in whole seconds and short pauses. Tests give their
// own.
#pragma once

#include <cstdint>
#include <string>

#include "common/console_text.h"

namespace console {

constexpr int key_escape = 27;

class ConsoleIo {
 public:
  virtual ~ConsoleIo() = default;
  virtual void write(const std::string& utf8) = 0;
  // The error stream; the console's own by default.
  virtual void write_error(const std::string& utf8);
  // Whether a key waits, without taking it.
  virtual bool key_pressed() = 0;
  // The next key (waits for one): its character (a Unicode code point), or
  // for a key without one two codes, 0 or 0xE0 and then the PC keyboard's
  // scan code; -1 when there is no console to read.
  virtual int read_key() = 0;
  virtual std::int64_t now_seconds() = 0;
  virtual void pause_ms(unsigned milliseconds) = 0;
};

// The process's own console.
ConsoleIo& system_console();

// A text as the console gets it: code page 866 on Windows, the locale's
// encoding elsewhere.
using common::console_bytes;

}  // namespace console
