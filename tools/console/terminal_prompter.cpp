/*
 * Carries the shared operations' questions and messages to the tool's console and turns key
 * presses into answers.
 */
#include "tools/console/terminal_prompter.h"

#include "tools/console/keyboard.h"
#include "tools/console/tool.h"

namespace console {

bool escape_waiting(Tool& tool) {
  while (tool.io().key_pressed()) {
    // The loop stops at the first ESC and leaves the keys typed after it waiting.
    if (tool.io().read_key() == key_escape) return true;
  }
  return false;
}

void TerminalPrompter::tell(const std::string& text) { tool_.write(text); }

bool TerminalPrompter::confirm(const std::string& text) {
  tool_.write(text);
  return confirm_key(tool_) != 0;
}

bool TerminalPrompter::ask_secret(const std::string& text, int max, operations::SecretText& answer) {
  tool_.write(text);
  return read_line(tool_, answer, max, true);
}

bool TerminalPrompter::await_medium(const std::string& text) {
  tool_.write(text);
  for (;;) {
    const int key = tool_.io().read_key();
    // A negative code means no key can be read; without this test the loop would spin for ever.
    if (key == key_escape || key < 0) {
      tool_.write("\n");
      return false;
    }
    if (key == key_enter || key == key_line_feed || key == key_space) break;
    // Special keys send two codes, and the second must not be taken for an answer.
    if (key == 0 || key == key_extended) tool_.io().read_key();
  }
  tool_.write("\n");
  return true;
}

bool TerminalPrompter::cancel_requested() { return escape_waiting(tool_); }

void TerminalPrompter::pause(unsigned milliseconds) { tool_.io().pause_ms(milliseconds); }

}  // namespace console
