/*
 * Gives the prompter its default pause and log, and fills the slots of message templates.
 */
#include "operations/keys/prompter.h"

#include "common/operation_log.h"
#include "platform/lock.h"

namespace operations {

void Prompter::pause(unsigned milliseconds) {
  platform::sleep_ms(milliseconds);
}

// Passed through %s so that a % in the text is not read as a format.
void Prompter::log(const std::string& text) { common::log_message("%s", text.c_str()); }

// The search resumes after the slot, so a {} inside a value stays as it is. With the single value
// 3, "{} of {}" becomes "3 of {}".
std::string fill_text(const std::string& text, std::initializer_list<std::string> values) {
  std::string out;
  std::size_t from = 0;
  auto next = values.begin();
  for (std::size_t at = text.find("{}"); at != std::string::npos && next != values.end(); at = text.find("{}", from)) {
    out.append(text, from, at - from);
    out += *next++;
    from = at + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace operations
