// The extension's behaviour over settings of a test's own, a library folder
// holding the real libraries (or builds lacking functions), the key set's
// bases, a removable A: and simulated carriers; boxes recorded, the log
// kept in the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../common/tests/message_box_recorder.h"
#include "../../../tools/console/tests/console_keyset.h"
#include "shell/propsheet/check_settings.h"
#include "shell/propsheet/crypto_libraries.h"
#include "testing/carrier_fixture.h"
#include "testing/settings_registry.h"

namespace propsheet_test {

namespace fs = std::filesystem;

std::string library_file(const std::string& base);
fs::path variant(const char* row, const std::string& base);

class PropsheetTest : public carrier_test::SimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new library folder with the suite's three libraries (a library once
  // loaded keeps its file in the process, so none is replaced in place).
  void fresh_library_folder();
  void copy_library(const fs::path& from, const std::string& base);
  void remove_library(const std::string& base);

  // Writes values_ under the machine key by old name: numbers as REG_DWORD.
  void apply();
  // apply(), ReadCheckSettings and LoadCryptoLibraries into libs_: both 0.
  void load();

  std::vector<std::string> box_texts() const;
  std::string log_text() const;
  fs::path file(const std::string& name) const { return folder_.path() / name; }
  void make(const std::string& name, const std::string& bytes) const;
  // A copy of the key set's file in the test's folder.
  std::string copy_of(const std::string& name) const;

  fs::path lib_;
  int library_folders_ = 0;
  std::unique_ptr<testing_support::SettingsRegistry> registry_;
  std::unique_ptr<console_test::RemovableDrive> drive_;
  std::map<std::string, std::string> values_;
  propsheet::CheckSettings settings_;
  propsheet::Libraries libs_;
  MessageBoxRecorder boxes_;
};

}  // namespace propsheet_test
