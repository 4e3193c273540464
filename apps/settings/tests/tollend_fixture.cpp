/*
 * Gives each test its own settings and fake dialogs, and puts back the message box hook it
 * replaced. Values are gathered in a map and reach the registry through put_settings, so a change
 * to the map must be followed by that call before a page opens. Shared dialogs run on fake views
 * and end by the test's script or, without one, by a click on OK.
 */
#include "apps/settings/tests/tollend_fixture.h"

#include "apps/settings/tests/settings_values.h"
#include "common/registry_params.h"
#include "platform/codepage.h"
#include "platform/library.h"

namespace settings_test {

using testing_support::text_value;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

std::string core_file_name() {
#ifdef _WIN32
  return "zarn_viz64.dll";
#else
  return "libzarn_viz64.so";
#endif
}

void TollendTest::SetUp() {
  carrier_test::SimTest::SetUp();
  previous_ = platform::set_message_box_hook([this](const platform::MessageBoxCall& call) {
    module_boxes_.push_back(call.text);
    return platform::answer_ok;
  });
  state_.close_program = [this] { ++closed_; };
  state_.run_dialog = [this](int dialog, common::DialogBehaviour& behaviour) {
    dialogs_.push_back(dialog);
    testing_support::FakeDialogView view;
    view.run(behaviour);
    // The script's return value ends the dialog. Without a script OK is clicked, and a dialog that
    // OK did not close counts as cancelled.
    if (dialog_script) return dialog_script(dialog, view);
    view.click(common::id_ok);
    return view.result.value_or(common::id_cancel);
  };
  const std::string program = utf8(platform::program_directory());
  values_ = complete_settings(program);
  put_settings();
}

void TollendTest::TearDown() {
  platform::set_message_box_hook(previous_);
  carrier_test::SimTest::TearDown();
}

void TollendTest::put_settings() {
  // Cleared first, so that an entry erased from the map is also gone from the registry.
  registry_.clear();
  for (const auto& [name, value] : values_) registry_.user(name, value);
}

std::optional<std::string> TollendTest::stored_text(const char* old_name) {
  common::ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  std::string text;
  // Only the user key is read; a nonzero result becomes "nothing".
  const int result = common::ReeReadParam(nullptr, user, old_name, &text, nullptr);
  common::ReeClose(&machine, &user);
  if (result != 0) return std::nullopt;
  return text;
}

std::optional<int> TollendTest::stored_number(const char* old_name) {
  common::ReeKey machine = nullptr, user = nullptr;
  common::ReeOpenRead(&machine, &user);
  int number = 0;
  const int result = common::ReeReadParam(nullptr, user, old_name, nullptr, &number);
  common::ReeClose(&machine, &user);
  if (result != 0) return std::nullopt;
  return number;
}

void TollendTest::use_core_variant(const std::string& row) {
  const std::filesystem::path core = folder_ / ("core_" + row);
  std::filesystem::create_directories(core);
  std::filesystem::remove(core / core_file_name());
  std::filesystem::copy_file(std::filesystem::path(VARIANTS_DIR) / row / VARIANT_FILE, core / core_file_name());
  // No zarn_adm.dll is copied: the setting only has to name the folder that holds the core.
  values_["pathSetupDll"] = text_value(utf8((core / "zarn_adm.dll").wstring()));
  put_settings();
}

void TollendTest::use_folder_without_core() {
  // Variants go into subfolders, so folder_ itself has no core.
  values_["pathSetupDll"] = text_value(utf8((folder_ / "zarn_adm.dll").wstring()));
  put_settings();
}

void TollendTest::open(common::DialogBehaviour& page) {
  view_ = testing_support::FakeDialogView();
  // Filled before the page runs, so that it finds the slot items to select.
  for (int slot_combo : {1081, 1082, 1074}) {
    for (int n = 1; n <= 14; ++n) view_.controls[slot_combo].items.push_back(L"N " + std::to_wstring(n));
  }
  view_.run(page);
}

}  // namespace settings_test
