/*
 * Reads single keys from a Windows console or a POSIX terminal and returns them in one common
 * form: a character, or a prefix followed by a scan code. A key with two codes takes two calls:
 * the first code is returned, and the second waits in pending_, which read_key looks at before
 * anything else. On Windows the codes are worked out from key events; on a terminal the bytes are
 * gathered in bytes_ and decoded from there. Input modes are changed only for the length of a call
 * and then put back.
 */
#include "tools/console/console_keys.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#endif

namespace console {
namespace {

constexpr int prefix_function = 0;
constexpr int prefix_cursor = 0xE0;

#ifdef _WIN32

// False for keys that mean nothing by themselves, such as Shift or Caps Lock, so pressing one
// neither counts as a waiting key nor ends a read.
bool has_extended_code(WORD key) {
  switch (key) {
    case 0:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_PAUSE:
      return false;
    default:
      return true;
  }
}

// The two codes of a key without a character: F1..F10 with 0 and their
// Shift, Ctrl and Alt variants; F11, F12 and the grey keys with 0xE0;
// Ctrl and Alt variants of the cursor keys.
void extended_codes(const KEY_EVENT_RECORD& key, int& first, int& second) {
  const DWORD state = key.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const int scan = key.wVirtualScanCode;
  const WORD vk = key.wVirtualKeyCode;
  if (vk >= VK_F1 && vk <= VK_F10) {
    const int n = vk - VK_F1;
    first = prefix_function;
    // With several modifiers held, Alt goes before Ctrl and Ctrl before Shift. For F3, n is 2:
    // 0x3D alone, 0x56 with Shift.
    second = alt ? 0x68 + n : ctrl ? 0x5E + n : shift ? 0x54 + n : 0x3B + n;
    return;
  }
  if (vk == VK_F11 || vk == VK_F12) {
    const int n = vk - VK_F11;
    first = prefix_cursor;
    second = alt ? 0x8B + n : ctrl ? 0x89 + n : shift ? 0x87 + n : 0x85 + n;
    return;
  }
  // The enhanced flag tells the grey cursor keys from those of the numeric pad, which share their
  // scan codes.
  first = (key.dwControlKeyState & ENHANCED_KEY) != 0 ? prefix_cursor : prefix_function;
  second = scan;
  if (alt) {
    // Left, scan code 0x4B, becomes 0 and 0x9B with Alt.
    first = prefix_function;
    second = scan + 0x50;
  } else if (ctrl) {
    // The Ctrl codes have no fixed distance from the scan codes (0x4B gives 0x73, but 0x48 gives
    // 0x8D), hence a table. The prefix stays as set above.
    switch (scan) {
      case 0x4B: second = 0x73; break;
      case 0x4D: second = 0x74; break;
      case 0x4F: second = 0x75; break;
      case 0x51: second = 0x76; break;
      case 0x47: second = 0x77; break;
      case 0x49: second = 0x84; break;
      case 0x48: second = 0x8D; break;
      case 0x50: second = 0x91; break;
      case 0x52: second = 0x92; break;
      case 0x53: second = 0x93; break;
      default: break;
    }
  }
}

bool is_key_event(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         (record.Event.KeyEvent.uChar.UnicodeChar != 0 || has_extended_code(record.Event.KeyEvent.wVirtualKeyCode));
}

#else

// Kept outside RawMode because the exit and signal handlers get no object to work on; for the same
// reason only one RawMode may live at a time.
termios saved_terminal;
volatile sig_atomic_t terminal_raw = 0;

// May be called more than once: the flag lets only the first call after a change to raw mode touch
// the terminal.
void restore_terminal() {
  if (terminal_raw != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_raw = 0;
  }
}

// The raised signal stays blocked until this handler returns; then its default action ends the
// process, so the parent sees the true cause.
void restore_and_reraise(int signal_number) {
  restore_terminal();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Single keys without echo for the life of the object; the terminal is put
// back when it goes, at exit, and before a signal ends the process.
class RawMode {
 public:
  RawMode() {
    // If standard input is no terminal nothing is changed, and the destructor then finds
    // terminal_raw at 0 and does nothing either.
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
    // The static makes the handlers go in once per process, however many keys are read.
    static const bool installed = [] {
      for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
      }
      std::atexit(restore_terminal);
      return true;
    }();
    (void)installed;
    termios raw = saved_terminal;
    // ISIG is left as it was, so Ctrl+C can still raise SIGINT and pass through the handler above.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter is 13, as on the Windows console
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Set before the change itself, so a signal that arrives between the two lines still restores
    // the terminal.
    terminal_raw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawMode() { restore_terminal(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

// These are negative to stay apart from bytes and key codes; callers test for a value below 0.
constexpr int no_byte = -1;
constexpr int timed_out = -2;
constexpr int skipped = -3;
constexpr int sequence_wait_ms = 30;

bool utf8_locale() {
  static const bool utf8 = [] {
    // Without this call the C library stays in the "C" locale and nl_langinfo would not tell the
    // user's encoding.
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

#endif

}  // namespace

#ifdef _WIN32

ConsoleKeys::~ConsoleKeys() {
  if (input_ != nullptr) CloseHandle(input_);
}

// Opens the console once and remembers a failure too, as a null input_. CONIN$ reaches the
// keyboard even when standard input is redirected.
bool ConsoleKeys::open() {
  if (!opened_) {
    opened_ = true;
    HANDLE handle = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && !GetConsoleMode(handle, &mode)) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
    input_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }
  return input_ != nullptr;
}

bool ConsoleKeys::key_pressed() {
  if (!pending_.empty()) return true;
  if (!open()) return false;
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return false;
  // The count includes key releases, mouse and window events, so the records themselves are
  // examined; peeking leaves them in the queue for read_event.
  std::vector<INPUT_RECORD> records(count);
  DWORD got = 0;
  if (!PeekConsoleInputW(input_, records.data(), count, &got)) return false;
  for (DWORD i = 0; i < got; ++i)
    if (is_key_event(records[i])) return true;
  return false;
}

int ConsoleKeys::read_key() {
  if (!pending_.empty()) {
    const int code = pending_.front();
    pending_.pop_front();
    return code;
  }
  if (!open()) return -1;
  return read_event();
}

int ConsoleKeys::read_event() {
  DWORD saved = 0;
  const bool mode_known = GetConsoleMode(input_, &saved) != 0;
  // Mode 0 turns off line input, echo and the system's own handling of Ctrl+C, which then arrives
  // as character 3. Every way out of the loop is a break, so the mode is put back below.
  if (mode_known) SetConsoleMode(input_, 0);
  int code = -1;
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &got) || got == 0) break;
    if (!is_key_event(record)) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (key.uChar.UnicodeChar != 0) {
      code = key.uChar.UnicodeChar;
      break;
    }
    int second = 0;
    extended_codes(key, code, second);
    pending_.push_back(second);
    break;
  }
  if (mode_known) SetConsoleMode(input_, saved);
  return code;
}

#else

ConsoleKeys::~ConsoleKeys() = default;

// Asked afresh on each call; with standard input redirected, read_key gives -1.
bool ConsoleKeys::open() { return isatty(STDIN_FILENO) != 0; }

bool ConsoleKeys::key_pressed() {
  if (!pending_.empty() || !bytes_.empty()) return true;
  if (!open()) return false;
  // In line mode poll would report nothing until Enter, so raw mode is needed even for a look.
  RawMode raw;
  return next_byte(0) >= 0;
}

// Returns the first waiting byte without removing it; the caller pops it once it is accepted, so a
// byte that does not belong to a sequence stays for the next key. A wait of 0 only looks, and -1
// waits without limit.
int ConsoleKeys::next_byte(int wait_ms) {
  if (bytes_.empty()) {
    pollfd waiting{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&waiting, 1, wait_ms);
    if (ready == 0) return timed_out;
    if (ready < 0 || (waiting.revents & POLLIN) == 0) return no_byte;
    // One read may bring a whole sequence or several keys; what is not used now stays in bytes_.
    unsigned char chunk[64];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) return no_byte;
    bytes_.insert(bytes_.end(), chunk, chunk + got);
  }
  return bytes_.front();
}

int ConsoleKeys::read_key() {
  if (!pending_.empty()) {
    const int code = pending_.front();
    pending_.pop_front();
    return code;
  }
  if (!open()) return -1;
  RawMode raw;
  return read_event();
}

// Goes on until a key can be reported; unknown sequences and broken characters are dropped on the
// way.
int ConsoleKeys::read_event() {
  for (;;) {
    const int byte = next_byte(-1);
    if (byte < 0) return -1;
    bytes_.pop_front();
    int code = byte;
    if (byte == 27)
      code = decode_escape();
    else if (byte >= 0x80 && utf8_locale())
      code = decode_utf8(byte);
    else if (byte == 127)
      code = 8;  // a terminal's Backspace
    if (code != skipped) return code;
  }
}

// After ESC: a lone ESC, a cursor or function key's sequence, or Alt with
// a key (0, then that key: not ESC).
int ConsoleKeys::decode_escape() {
  const int introducer = next_byte(sequence_wait_ms);
  if (introducer < 0) return 27;
  // Another ESC, Enter or any control key typed right after stays a key of
  // its own for the next read.
  if (introducer < 0x20 || introducer == 0x7F) return 27;
  bytes_.pop_front();
  if (introducer != '[' && introducer != 'O') {
    pending_.push_back(introducer);  // Alt with a key
    return prefix_function;
  }
  int number = 0;
  bool in_number = true;
  int final_byte = skipped;
  for (int length = 0; length < 16; ++length) {
    const int byte = next_byte(sequence_wait_ms);
    if (byte < 0) return skipped;
    bytes_.pop_front();
    if (byte >= 0x40 && byte <= 0x7E) {
      final_byte = byte;
      break;
    }
    if (byte >= '0' && byte <= '9' && in_number) number = number * 10 + (byte - '0');
    // Only the first parameter counts: "3;5~" gives 3, so Delete with a modifier is reported as
    // plain Delete.
    if (byte == ';') in_number = false;
  }
  int first = prefix_cursor;
  int second = -1;
  switch (final_byte) {
    case 'A': second = 0x48; break;
    case 'B': second = 0x50; break;
    case 'C': second = 0x4D; break;
    case 'D': second = 0x4B; break;
    case 'H': second = 0x47; break;
    case 'F': second = 0x4F; break;
    case 'P': case 'Q': case 'R': case 'S':
      first = prefix_function;
      // The letters P to S are F1 to F4: R gives 0x3D, the code of F3.
      second = 0x3B + (final_byte - 'P');
      break;
    case '~':
      if (number == 1 || number == 7) second = 0x47;
      if (number == 4 || number == 8) second = 0x4F;
      if (number == 2) second = 0x52;
      if (number == 3) second = 0x53;
      if (number == 5) second = 0x49;
      if (number == 6) second = 0x51;
      // The terminal's numbers skip 16 and 22, hence separate ranges: 15 is F5 (0x3F), 17 is F6
      // (0x40), 21 is F10 (0x44), and 23 is F11 with the other prefix.
      if (number >= 11 && number <= 15) first = prefix_function, second = 0x3B + (number - 11);
      if (number >= 17 && number <= 21) first = prefix_function, second = 0x40 + (number - 17);
      if (number == 23 || number == 24) second = 0x85 + (number - 23);
      break;
    default:
      break;
  }
  if (second < 0) return skipped;
  pending_.push_back(second);
  return first;
}

// Builds a code point from the lead byte and one to three bytes after it. For 0xD0 0x9F one more
// byte is expected, the lead leaves 0x10, and the result is 0x41F.
int ConsoleKeys::decode_utf8(int lead) {
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) return skipped;
  int code = lead & (0x3F >> more);
  for (; more > 0; --more) {
    const int byte = next_byte(sequence_wait_ms);
    // A byte that does not continue the character is left in bytes_, where it starts the next key.
    if (byte < 0 || (byte & 0xC0) != 0x80) return skipped;
    bytes_.pop_front();
    code = (code << 6) | (byte & 0x3F);
  }
  return code;
}

#endif

}  // namespace console
