// GetRandomNumbers: the user's clicks, keys and their timings (or a test
// script standing in for them) mixed with the operating system's generator.
#include <cstdint>
#include <vector>

#include "platform/secure_wipe.h"
#include "platform/system_random.h"
#include "rnglib/random_events.h"

#ifdef _WIN32
#define RNGLIB_EXPORT extern "C"
#else
#define RNGLIB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Fills `count` bytes of `buffer` and returns 1, or returns 0 and leaves the
// buffer as it was when the user breaks off (Escape), when there is no way
// to ask (no terminal), or for a missing buffer or a count below 1. The
// progress callback is not called: the crypto core passes none.
RNGLIB_EXPORT int GetRandomNumbers(void* owner_window, unsigned char* buffer, int count, void* progress_callback) {
  (void)progress_callback;
  if (buffer == nullptr || count < 1) return 0;

  std::vector<rnglib::InputEvent> events;
  std::string script;
  if (rnglib::scripted_input(script)) {
    if (rnglib::parse_script(script, events) != rnglib::ScriptResult::events) return 0;
  } else {
#ifdef _WIN32
    if (!rnglib::collect_from_window(owner_window, events)) return 0;
#else
    (void)owner_window;
    if (!rnglib::collect_from_terminal(events)) return 0;
#endif
  }

  std::uint8_t os_bytes[64];
  if (!platform::system_random(os_bytes, sizeof os_bytes)) return 0;
  rnglib::derive_random(events, os_bytes, sizeof os_bytes, buffer, static_cast<std::size_t>(count));
  platform::secure_wipe(os_bytes, sizeof os_bytes);
  if (!events.empty()) platform::secure_wipe(events.data(), events.size() * sizeof events[0]);
  return 1;
}
