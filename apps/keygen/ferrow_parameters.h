// The suite's settings as the key generation program reads and writes
// them, one value at a time: new name under the user's key, else old name
// under the machine's; writes go to the user's key under the new name.
#pragma once

#include <optional>
#include <string>

#include "common/registry_params.h"
#include "platform/message_box.h"

namespace keygen {

// Both keys open for the reader's life. A required value that is missing
// is named in a box owned by `owner` (its new name).
class ParameterReader {
 public:
  explicit ParameterReader(platform::WindowHandle owner = nullptr);
  ~ParameterReader();
  ParameterReader(const ParameterReader&) = delete;
  ParameterReader& operator=(const ParameterReader&) = delete;

  // Whether either key opened.
  bool opened() const { return machine_ != nullptr || user_ != nullptr; }

  // False only for a required value that is missing; `value` is kept when
  // the value is absent.
  bool text(const char* old_name, std::string& value, bool required, bool* found = nullptr);
  bool number(const char* old_name, int& value, bool required);

  // An optional value: nothing when absent.
  std::optional<std::string> text(const char* old_name);
  std::optional<int> number(const char* old_name);

 private:
  bool missing(const char* old_name);

  platform::WindowHandle owner_;
  common::ReeKey machine_ = nullptr;
  common::ReeKey user_ = nullptr;
};

// One value into the user's key; false after the box that tells why.
bool WriteFerrowParameter(platform::WindowHandle owner, const char* old_name, const std::string& text);
bool WriteFerrowParameter(platform::WindowHandle owner, const char* old_name, int number);

}  // namespace keygen
