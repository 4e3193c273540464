// The suite's two settings keys for a test: on Linux private hives in the
// test's folder (the registry variables point there while it lives); on
// Windows the real keys, emptied when it starts and when it ends (tests
// that use it hold the registry's ctest resource lock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "testing/test_folder.h"

namespace testing_support {

class SettingsRegistry {
 public:
  explicit SettingsRegistry(const std::filesystem::path& folder);
  ~SettingsRegistry();
  SettingsRegistry(const SettingsRegistry&) = delete;
  SettingsRegistry& operator=(const SettingsRegistry&) = delete;

  // Values under the user key (by new name) and the machine key (by old
  // name), in the view the suite reads unless another is given.
  void user(const std::string& name, const platform::RegistryValue& value);
  void machine(const std::string& name, const platform::RegistryValue& value);
  void machine_in_view(const std::string& name, const platform::RegistryValue& value, platform::RegistryView view);

  // Both keys gone.
  void clear();

 private:
  EnvironmentScope environment_;
};

// Linux: the registry's two hives become private files in `folder` while
// `environment` lives; remove_private_hives() deletes them. Windows: nothing.
void use_private_hives(EnvironmentScope& environment, const std::filesystem::path& folder);
void remove_private_hives();

// Values as Windows stores them.
platform::RegistryValue text_value(const std::string& utf8);
platform::RegistryValue number_value(std::uint32_t number);

}  // namespace testing_support
