// What a program hands the shared operations to talk with its user: the
// console prints on its terminal and reads keys; the programs with windows
// show boxes and dialogs. The texts come from the program, as data.
//
// The prompter is also the operations' reporter: what a step tells the
// user (tell) and what it writes to the program's operation log (log). One
// object, because every step that reports may also ask, and a program
// answers both through the same window or terminal.
#pragma once

#include <initializer_list>
#include <string>

#include "operations/keys/secret_text.h"

namespace operations {

// How a program with boxes shows the next text: a question (OK and
// Cancel) or a message (OK only), plain or with the error icon.
enum class PromptBox { question, error_question, message, error_message };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows `text` and goes on.
  virtual void tell(const std::string& text) = 0;
  // Shows `text` and waits for the user: true to go on, false to cancel.
  virtual bool confirm(const std::string& text) = 0;
  // Shows `text` and takes a secret line of at most `max` characters (a
  // password) into `answer`: false when the user cancels.
  virtual bool ask_secret(const std::string& text, int max, SecretText& answer) = 0;

  // Shows `text`, asking for a medium (the diskette in A:), and waits: true
  // once the user says it is in, false to cancel. A confirm by default.
  virtual bool await_medium(const std::string& text) { return confirm(text); }
  // Whether the user asked to stop waiting for a carrier (the console's
  // ESC, a wait dialog's Cancel); asked between two polls. Never by default.
  virtual bool cancel_requested() { return false; }
  // The pause between two polls of a carrier; a dialog pumps its messages.
  virtual void pause(unsigned milliseconds);
  // Appends `text` to the program's operation log (common/operation_log.h:
  // a leading '-' or '+' makes a detail or summary line).
  virtual void log(const std::string& text);
  // Waits with `text` shown until the carrier answers: false when the user
  // cancels. A program without a waiting window asks as confirm does.
  virtual bool wait_for_carrier(const std::string& text) { return confirm(text); }
  // The caption and kind of box the next tell or confirm shows; a program
  // without boxes has no use for them.
  virtual void next_box(const std::string& caption, PromptBox kind) {
    (void)caption;
    (void)kind;
  }
};

// `text` with each "{}" replaced by the next of `values`, in order.
std::string fill_text(const std::string& text, std::initializer_list<std::string> values);

}  // namespace operations
