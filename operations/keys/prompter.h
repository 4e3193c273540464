// What a program hands the shared operations to talk with its user: the
// console prints on its terminal and reads keys; the programs with windows
// show boxes. The texts come from the program, as data.
#pragma once

#include <initializer_list>
#include <string>

#include "operations/keys/secret_text.h"

namespace operations {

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
};

// `text` with each "{}" replaced by the next of `values`, in order.
std::string fill_text(const std::string& text, std::initializer_list<std::string> values);

}  // namespace operations
