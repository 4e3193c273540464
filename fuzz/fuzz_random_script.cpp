// The random-number library's input script on hostile bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rnglib/random_events.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<rnglib::InputEvent> events;
  rnglib::ScriptResult result = rnglib::parse_script(std::string(reinterpret_cast<const char*>(data), size), events);
  if (result == rnglib::ScriptResult::events && (events.empty() || events.size() > rnglib::max_script_events))
    std::abort();
  return 0;
}
