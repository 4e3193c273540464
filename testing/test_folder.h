// A folder of the test's own and environment variables pointed at it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// "<prefix>-<suite>-<test>" in the working folder (the build's bin/),
// emptied when made and removed at the end unless the test failed, so that
// a failure leaves its files to look at.
class TestFolder {
 public:
  explicit TestFolder(const std::string& prefix);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::wstring wide() const { return path_.wstring(); }

  // Empties the folder again, for fixtures whose tests set up more than once.
  void clear();

 private:
  std::filesystem::path path_;
};

// Sets environment variables for its lifetime and puts the old values back.
class EnvironmentScope {
 public:
  EnvironmentScope() = default;
  ~EnvironmentScope();
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

  void set(const char* name, const std::wstring& value);
  // TMP and TEMP, which the core's temporary folder follows.
  void set_temp(const std::filesystem::path& folder);

 private:
  std::vector<std::pair<std::string, std::wstring>> saved_;
};

}  // namespace testing_support
