// Reading a program's set of settings in its order: each parameter by its
// old name through the registry module, a missing optional one keeping its
// default, the first missing required one handed to the program's report.
#pragma once

#include <functional>
#include <string>

#include "common/registry_params.h"

namespace operations {

class SettingsReader {
 public:
  // `missing` gets the old name of a required parameter that cannot be read.
  explicit SettingsReader(std::function<void(const char* old_name)> missing);
  ~SettingsReader();
  SettingsReader(const SettingsReader&) = delete;
  SettingsReader& operator=(const SettingsReader&) = delete;

  // False after a required parameter could not be read (reported once).
  bool text(const char* old_name, std::string& value, bool required);
  bool number(const char* old_name, int& value, bool required);

 private:
  bool report(const char* old_name);

  std::function<void(const char*)> missing_;
  common::ReeKey machine_ = nullptr;
  common::ReeKey user_ = nullptr;
};

}  // namespace operations
