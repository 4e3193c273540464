// The Office keys of the registry for a test: on Linux private hives in
// the test's folder (the registry variables point there while it lives);
// on Windows the real keys, removed in both views when it starts and when
// it ends (tests that use it hold the registry's ctest resource lock).
#pragma once

#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "testing/test_folder.h"

namespace testing_support {

class OfficeRegistry {
 public:
  explicit OfficeRegistry(const std::filesystem::path& folder);
  ~OfficeRegistry();
  OfficeRegistry(const OfficeRegistry&) = delete;
  OfficeRegistry& operator=(const OfficeRegistry&) = delete;

  // A value under `key` (below SOFTWARE\Microsoft\Office).
  void put(platform::RegistryRoot root, const std::wstring& key, const std::wstring& name,
           const platform::RegistryValue& value, platform::RegistryView view = platform::RegistryView::native);
  // Every Office key gone.
  void clear();

 private:
  EnvironmentScope environment_;
};

// A string value as Windows stores it (REG_SZ unless another type is given).
platform::RegistryValue wide_text_value(const std::wstring& text, std::uint32_t type = platform::registry_sz);

}  // namespace testing_support
