// What a program hands the shared operations to talk with its user: the
// console prints on its terminal and reads keys; the programs with windows
// show boxes. The texts come from the program, as data.
#pragma once

#include <initializer_list>
#include <string>

namespace operations {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows `text` and goes on.
  virtual void tell(const std::string& text) = 0;
  // Shows `text` and waits for the user: true to go on, false to cancel.
  virtual bool confirm(const std::string& text) = 0;
};

// `text` with each "{}" replaced by the next of `values`, in order.
std::string fill_text(const std::string& text, std::initializer_list<std::string> values);

}  // namespace operations
