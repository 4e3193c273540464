/*
 * Holds a machine and a user registry key from constructor to destructor and reads single
 * parameters through both.
 */
#include "operations/settings/settings_reader.h"

namespace operations {

SettingsReader::SettingsReader(std::function<void(const char*)> missing) : missing_(std::move(missing)) {
  common::ReeOpenRead(&machine_, &user_);
}

SettingsReader::~SettingsReader() { common::ReeClose(&machine_, &user_); }

bool SettingsReader::text(const char* old_name, std::string& value, bool required) {
  // Read into a local first, so a failed read cannot disturb the default in `value`.
  std::string read;
  if (common::ReeReadParam(machine_, user_, old_name, &read, nullptr) == 0) {
    value = read;
    return true;
  }
  return required ? report(old_name) : true;
}

bool SettingsReader::number(const char* old_name, int& value, bool required) {
  int read = 0;
  if (common::ReeReadParam(machine_, user_, old_name, nullptr, &read) == 0) {
    value = read;
    return true;
  }
  // A missing optional parameter counts as success, so true does not prove that `value` was set.
  return required ? report(old_name) : true;
}

bool SettingsReader::report(const char* old_name) {
  // An empty std::function would throw when called.
  if (missing_) missing_(old_name);
  return false;
}

}  // namespace operations
