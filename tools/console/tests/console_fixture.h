// A console for in-process runs of the tool (output kept, keys scripted,
// a clock that moves only with the tool's pauses), the settings every run
// needs, and handlers that record what they were asked to do.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/settings_registry.h"
#include "testing/test_folder.h"
#include "tools/console/tool.h"

namespace console_test {

class ScriptedConsole : public console::ConsoleIo {
 public:
  std::string output;
  // Keys that become available once the clock reaches their second.
  std::deque<std::pair<std::int64_t, int>> keys;
  std::int64_t start = 1000;
  std::uint64_t elapsed_ms = 0;
  int pauses = 0;

  void write(const std::string& text) override { output += text; }
  bool key_pressed() override { return !keys.empty() && keys.front().first <= now_seconds(); }
  int read_key() override {
    if (keys.empty()) return -1;
    const int key = keys.front().second;
    keys.pop_front();
    return key;
  }
  std::int64_t now_seconds() override { return start + static_cast<std::int64_t>(elapsed_ms / 1000); }
  void pause_ms(unsigned ms) override {
    elapsed_ms += ms;
    ++pauses;
  }
};

// Handlers that log each call ("open", "sign key", "crypt key", then the
// letters) and answer with the results given per letter.
struct RecordingHandlers {
  std::vector<std::string> calls;
  std::map<char, int> results;
  console::ModeHandlers table();
};

// Every setting the tool requires, in the machine key under its old name.
void put_required_settings(testing_support::SettingsRegistry& registry);

// The banner every run starts with.
extern const char banner[];

}  // namespace console_test
