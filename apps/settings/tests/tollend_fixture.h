// A settings program for a test: settings keys of its own holding a
// complete set of the pages' values, the core beside the test program,
// the boxes of the registry module and the bindings recorded, and the
// shared dialogs run on fake views with scripted answers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/settings/tollend_state.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "testing/carrier_fixture.h"
#include "testing/fake_dialog_view.h"
#include "testing/settings_registry.h"
#include "testing/test_folder.h"

namespace settings_test {

class TollendTest : public carrier_test::SimTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The values under the user key, by new name, then written.
  void put_settings();
  // A value read back by its old name: text or number, nothing when absent.
  std::optional<std::string> stored_text(const char* old_name);
  std::optional<int> stored_number(const char* old_name);
  // The core beside dll_path: a copy of a variant's build in a folder of
  // the test's own (the value of dll_path changes with it).
  void use_core_variant(const std::string& row);
  void use_folder_without_core();
  // Opens a page in a fresh view.
  void open(common::DialogBehaviour& page);

  testing_support::SettingsRegistry registry_{folder_.path()};
  std::map<std::string, platform::RegistryValue> values_;
  settings::TollendState state_;
  testing_support::FakeDialogView view_;
  std::vector<std::string> module_boxes_;  // boxes shown without the view
  int closed_ = 0;                          // the program was ended
  std::vector<int> dialogs_;                // shared dialogs run
  // How a shared dialog run ends: its behaviour's view after on_init.
  std::function<int(int dialog, testing_support::FakeDialogView& view)> dialog_script;

 private:
  platform::MessageBoxHook previous_;
};

std::string utf8(const std::wstring& text);
std::string core_file_name();

}  // namespace settings_test
