// The random-number library's input events, its test script and the mixing
// of the events with the operating system's generator into the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rnglib {

enum class EventKind : std::uint8_t { key = 1, click = 2, move = 3 };

struct InputEvent {
  EventKind kind = EventKind::key;
  std::uint32_t code = 0;  // key code or mouse button
  std::int32_t x = 0, y = 0;
  std::uint64_t time = 0;  // ticks of the collecting clock
};

// Events the window or the terminal waits for.
constexpr std::size_t events_needed = 64;

// The script that stands in for the user: "cancel", or one event a line
// (';' also separates; '#' starts a comment):
//   key <code> <time>        a key press
//   click <x> <y> <time>     a mouse click
//   move <x> <y> <time>      a mouse move
//   escape                   the user breaks off here
// Numbers are decimal, times in microseconds.
enum class ScriptResult { events, cancel, malformed };
constexpr std::size_t max_script_bytes = 1u << 20;
constexpr std::size_t max_script_events = 100000;
ScriptResult parse_script(const std::string& text, std::vector<InputEvent>& events);

// The environment variable that selects scripted mode: it names a script
// file or holds the script itself.
constexpr const char* script_variable = "ZARN_RANDOM_SCRIPT";
// True when scripted mode is in force; `text` gets the script.
bool scripted_input(std::string& text);


// count bytes from the events and `os_bytes`: a GOST R 34.11-94 digest of
// both is the key, and block i of the output is the digest of the key and i.
void derive_random(const std::vector<InputEvent>& events, const std::uint8_t* os_bytes, std::size_t os_count,
                   std::uint8_t* out, std::size_t count);

// The user's input, interactively: a window on Windows (owned by `owner`),
// the terminal elsewhere. False when the user broke off or there is no way
// to ask.
bool collect_from_window(void* owner, std::vector<InputEvent>& events);
bool collect_from_terminal(std::vector<InputEvent>& events);

}  // namespace rnglib
