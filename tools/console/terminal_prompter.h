// The terminal as the shared operations' prompter and reporter: texts are
// printed as they come, answers read from the keyboard, ESC stops a wait,
// and the log is the console's operation log.
#pragma once

#include "operations/keys/prompter.h"

namespace console {

class Tool;

class TerminalPrompter : public operations::Prompter {
 public:
  explicit TerminalPrompter(Tool& tool) : tool_(tool) {}
  void tell(const std::string& text) override;
  // Enter goes on; ESC (or no console) cancels with " - нажат ESC".
  bool confirm(const std::string& text) override;
  // ESC prints "Пароль неверен!" and cancels.
  bool ask_secret(const std::string& text, int max, operations::SecretText& answer) override;
  // Enter or Space goes on, ESC cancels; a line break either way.
  bool await_medium(const std::string& text) override;
  bool cancel_requested() override;
  void pause(unsigned milliseconds) override;

 private:
  Tool& tool_;
};

// Whether ESC waits on the console; other waiting keys are taken and
// dropped.
bool escape_waiting(Tool& tool);

}  // namespace console
