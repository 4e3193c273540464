// The keyboard of the process's console. Windows: "CONIN$" opened on first
// use, its input events peeked and read in raw mode. Linux: standard input
// when it is a terminal, switched to single keys without echo only for
// each read and put back on every way out (signals included); the escape
// sequences of cursor and function keys become their extended codes, a
// lone ESC stays ESC. A key without a character comes as two codes: 0 or
// 0xE0, then the PC keyboard's scan code.
#pragma once

#include <deque>

namespace console {

class ConsoleKeys {
 public:
  ConsoleKeys() = default;
  ConsoleKeys(const ConsoleKeys&) = delete;
  ConsoleKeys& operator=(const ConsoleKeys&) = delete;
  ~ConsoleKeys();

  // Whether a key waits; false without a console.
  bool key_pressed();
  // The next code; -1 without a console.
  int read_key();

 private:
  bool open();
  int read_event();

  std::deque<int> pending_;  // codes already decoded, the second of a pair
#ifdef _WIN32
  void* input_ = nullptr;
  bool opened_ = false;
#else
  int next_byte(int wait_ms);
  int decode_escape();
  int decode_utf8(int lead);
  std::deque<unsigned char> bytes_;  // read from the terminal, not decoded
#endif
};

}  // namespace console
