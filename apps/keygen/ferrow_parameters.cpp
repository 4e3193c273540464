#include "apps/keygen/ferrow_parameters.h"

#include <cstdio>

#include "apps/keygen/ferrow_settings.h"

namespace keygen {

ParameterReader::ParameterReader(platform::WindowHandle owner) : owner_(owner) {
  common::ReeOpenRead(&machine_, &user_);
}

ParameterReader::~ParameterReader() { common::ReeClose(&machine_, &user_); }

bool ParameterReader::text(const char* old_name, std::string& value, bool required, bool* found) {
  std::string read;
  const bool ok = common::ReeReadParam(machine_, user_, old_name, &read, nullptr) == 0;
  if (found != nullptr) *found = ok;
  if (ok) value = read;
  return ok || !required || missing(old_name);
}

bool ParameterReader::number(const char* old_name, int& value, bool required) {
  int read = 0;
  const bool ok = common::ReeReadParam(machine_, user_, old_name, nullptr, &read) == 0;
  if (ok) value = read;
  return ok || !required || missing(old_name);
}

std::optional<std::string> ParameterReader::text(const char* old_name) {
  std::string value;
  bool found = false;
  text(old_name, value, false, &found);
  return found ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<int> ParameterReader::number(const char* old_name) {
  int value = 0;
  if (common::ReeReadParam(machine_, user_, old_name, nullptr, &value) != 0) return std::nullopt;
  return value;
}

bool ParameterReader::missing(const char* old_name) {
  char text[512];
  std::snprintf(text, sizeof text, settings_error_format, common::ReeParamName(old_name, 1));
  platform::message_box({owner_, text, "Ошибка", platform::MessageIcon::error, platform::MessageButtons::ok});
  return false;
}

namespace {

bool write_parameter(platform::WindowHandle owner, const char* old_name, const char* text, const int* number) {
  common::ReeKey user = nullptr;
  if (common::ReeOpenWrite(owner, &user) != 0) return false;
  const bool ok = common::ReeWriteParam(owner, user, old_name, text, number) == 0;
  common::ReeClose(nullptr, &user);
  return ok;
}

}  // namespace

bool WriteFerrowParameter(platform::WindowHandle owner, const char* old_name, const std::string& text) {
  return write_parameter(owner, old_name, text.c_str(), nullptr);
}

bool WriteFerrowParameter(platform::WindowHandle owner, const char* old_name, int number) {
  return write_parameter(owner, old_name, nullptr, &number);
}

}  // namespace keygen
