/*
 * Gives a test a folder named after it, and puts changed environment variables back when their
 * scope ends. The folder's path is made absolute once, at construction, so a later change of
 * working directory does not move it.
 */
#include "testing/test_folder.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace testing_support {

namespace {

std::string test_folder_name(const std::string& prefix) {
  // Null when no test is running, as in a suite-wide set-up; the name is then the prefix alone.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix;
  if (test != nullptr) name += std::string("-") + test->test_suite_name() + "-" + test->name();
  // A slash would nest folders: prefix "x", suite "A/B" and test "Reads/0" give "x-A-B-Reads-0".
  for (char& c : name)
    if (c == '/') c = '-';  // parameterised names
  return name;
}

}  // namespace

TestFolder::TestFolder(const std::string& prefix) : path_(std::filesystem::absolute(test_folder_name(prefix))) {
  clear();
}

void TestFolder::clear() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Unlike the removal, this overload throws, so a folder that cannot be made stops the set-up.
  std::filesystem::create_directories(path_);
}

TestFolder::~TestFolder() {
  if (::testing::Test::HasFailure()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentScope::~EnvironmentScope() {
  // Newest first, because a variable set twice is saved twice: from "x", setting "1" then "2"
  // saves "x" and "1", and undoing puts back "1", then "x".
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) platform::set_environment(it->first.c_str(), it->second);
}

void EnvironmentScope::set(const char* name, const std::wstring& value) {
  saved_.emplace_back(name, platform::environment(name));
  platform::set_environment(name, value);
}

void EnvironmentScope::set_temp(const std::filesystem::path& folder) {
  set("TMP", folder.wstring());
  set("TEMP", folder.wstring());
}

}  // namespace testing_support
