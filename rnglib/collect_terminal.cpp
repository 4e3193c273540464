// The user's key presses and their timings from the terminal (Linux).
#include "rnglib/random_events.h"

#ifndef _WIN32
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#endif

namespace rnglib {

#ifdef _WIN32

bool collect_from_terminal(std::vector<InputEvent>&) { return false; }

#else

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kInterrupt = 0x03;  // Ctrl+C, which raw mode delivers as a key
// A key that sends a sequence (arrows, function keys) sends its bytes at
// once; a lone Escape is followed by nothing within this time.
constexpr int kSequenceGapMs = 50;

std::uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

void say(int fd, const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t put = write(fd, text, length);
    if (put <= 0) return;
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

void show_progress(int fd, std::size_t have, bool utf8) {
  char line[160];
  std::snprintf(line, sizeof line,
                utf8 ? "\rНажимайте разные клавиши (Esc - отмена): %zu из %zu "
                     : "\rPress various keys (Esc cancels): %zu of %zu ",
                have, events_needed);
  say(fd, line);
}

bool readable_within(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, milliseconds) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace

bool collect_from_terminal(std::vector<InputEvent>& events) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return false;
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    close(fd);
    return false;
  }
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

  bool done = false;
  events.clear();
  show_progress(fd, 0, utf8);
  while (events.size() < events_needed) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    unsigned char bytes[16];
    ssize_t got = read(fd, bytes, 1);
    if (got <= 0) break;  // the terminal went away
    std::uint64_t time = now_ns();
    std::uint32_t code = bytes[0];
    if (bytes[0] == kInterrupt) break;
    if (bytes[0] == kEscape) {
      if (!readable_within(fd, kSequenceGapMs)) break;  // Escape alone: the user breaks off
      // A key sequence: its bytes make one key code.
      ssize_t more = read(fd, bytes + 1, sizeof bytes - 1);
      for (ssize_t i = 1; i <= more && i < 4; ++i) code = (code << 8) | bytes[i];
    }
    InputEvent event;
    event.kind = EventKind::key;
    event.code = code;
    event.time = time;
    events.push_back(event);
    show_progress(fd, events.size(), utf8);
  }
  done = events.size() >= events_needed;
  say(fd, "\r\n");
  tcsetattr(fd, TCSANOW, &saved);
  close(fd);
  return done;
}

#endif

}  // namespace rnglib
