// The control value as the settings program writes it, read back by /p:
// "hash.adm" on the removable A: chosen in the drive chooser, and the
// control-value page of a tablet of family 12 (a family-10 tablet, which
// the settings program writes too, is refused here).
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/settings/control_value_write.h"
#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"
#include "console_modes_fixture.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/fake_dialog_view.h"

namespace {

using console_test::key_set;

// Joins two programs in one test: the settings program's code writes the control value, and the
// console's /p then reads it from the same simulated drive or tablet.
class ConsoleSettingsValue : public console_test::ModesTest {
 protected:
  void SetUp() override {
    ModesTest::SetUp();
    set("dll_path", platform::from_wide(platform::program_directory(), platform::CodePage::utf8) + "zarn_adm.dll");
    set("check_signdat", 1u);
    set("check_admin", 1u);
    // A: is the only drive reported as removable, so the chooser has nothing else to offer.
    state_.drive_type = [](wchar_t letter) {
      return letter == L'A' ? platform::DriveType::removable : platform::DriveType::none;
    };
    // Stands in for the modal dialog: the chooser runs on a fake view and OK is clicked at once.
    // If that sets no result, the dialog counts as cancelled.
    state_.run_dialog = [](int, common::DialogBehaviour& chooser) {
      testing_support::FakeDialogView view;
      view.run(chooser);
      view.click(common::id_ok);
      return view.result.value_or(common::id_cancel);
    };
    make("a.txt", "a");
    append_block("a.txt", key_set().user);
  }
  // Returns the captions of the message boxes in order. Comparing the whole list also catches an
  // extra box, such as an error.
  std::vector<std::wstring> written(settings::ValuePlace place) {
    testing_support::FakeDialogView view;
    settings::ComputeControlValue(view, state_, native("admin.dat").string(), place);
    std::vector<std::wstring> texts;
    for (const auto& box : view.boxes) texts.push_back(box.caption);
    return texts;
  }
  // On Windows the file lies on A: itself, outside the test's own folder, so it has to be removed
  // here. It may not exist, hence the ignored error.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove(hash_adm(), ignored);
  }
  std::filesystem::path hash_adm() const {
#ifdef _WIN32
    return L"A:\\hash.adm";
#else
    return drive_.native("hash.adm");
#endif
  }
  settings::TollendState state_;
};

TEST_F(ConsoleSettingsValue, HashAdmOnTheRemovableDrive) {
  if (!drive_.usable()) GTEST_SKIP() << "no removable A:";
  std::error_code ignored;
  // Without this a file left from an earlier run could satisfy /p.
  std::filesystem::remove(hash_adm(), ignored);
  EXPECT_EQ(written(settings::ValuePlace::file), (std::vector<std::wstring>{L"КЗ записано"}));
  set("check_admin_use_tm", 1u);
  type(" ");
  // The setting is 1 for the value in hash.adm and 0 for the tablet in the next test.
  EXPECT_EQ(run({"/p", file("a.txt")}), 0) << io_.output;
  EXPECT_NE(out().find("USER0001 - истинная"), std::string::npos) << out();
}

TEST_F(ConsoleSettingsValue, TabletsOfFamilies12And10) {
  set("check_admin_use_tm", 0u);
  put_tablet(0x0C);
  EXPECT_EQ(written(settings::ValuePlace::tablet), (std::vector<std::wstring>{L"Таблетка записана успешно!"}));
  EXPECT_EQ(run({"/p", file("a.txt")}), 0) << io_.output;
  EXPECT_NE(out().find("USER0001 - истинная"), std::string::npos) << out();
  put_tablet(0x0A);
  EXPECT_EQ(written(settings::ValuePlace::tablet), (std::vector<std::wstring>{L"Таблетка записана успешно!"}));
  // Writing succeeded just as for the other family; only the reading by /p refuses the tablet,
  // with 122.
  EXPECT_EQ(run({"/p", file("a.txt")}), 122);
}

}  // namespace
