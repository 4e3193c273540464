// The carrier and password dialogs over the linked core and simulated
// carriers: the main key loaded from a tablet (with and without its
// password, after a tablet without one, the fourth wrong password, the
// tablet gone), from files (at once without a password, wrong passwords, a
// diskette that cannot be read), the passwords wiped; and which carrier
// drivers answer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/carrier_drivers.h"
#include "core/binding/core_linked.h"
#include "common/operation_log.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "testing/carrier_fixture.h"
#include "testing/fake_dialog_view.h"

namespace {

using testing_support::FakeDialogView;

const std::string data_dir = ZARN_TEST_DATA_DIR;


// Runs each dialog against a fake view, with the real core behind it. The two places where a
// dialog would open something further, the generator's key and the nested password dialog, are
// replaced through state_.operations, so a test can script them and see how they were called.
class CarrierDialogs : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    state_.core = binding::linked_core();
    state_.settings.gk_db3 = data_dir + "/gk_plain.db3";
    state_.settings.uz_db3 = data_dir + "/uz.db3";
    // Notes each request as "subject mode path" and returns prnd_answer_; 0 lets the dialog go on,
    // and a test sets 1 to play a user who gives up.
    state_.operations.init_prnd_key = [this](keygen::FerrowState&, int subject, int mode, const std::string& path) {
      prnd_calls_.push_back(std::to_string(subject) + " " + std::to_string(mode) + " " + path);
      return prnd_answer_;
    };
  }
  void TearDown() override {
    // The dialogs leave their context open in state_, so it is closed here, before the base class
    // takes its simulation down.
    state_.close_flow();
    SimTest::TearDown();
  }

  // The main key on the tablet in the reader, with the settings that read
  // it from there.
  void tablet_with_main_key(const char* image) {
    // Carrier mode 1 and the two tablet settings go together: the mode picks the tablet, the
    // settings send the main key's reading there. A null image leaves the tablet in the reader
    // without a main key.
    add_tablet("t", 0x0C);
    install_reader(1, "t");
    if (image != nullptr) copy_main_key(image);
    state_.settings.tm_use = 1;
    state_.settings.tm_gkuz = 1;
    state_.carrier_mode = 1;
  }
  // Writes the image through a context of its own, so state_.context is not disturbed and this can
  // run while a dialog is waiting. The ASSERT macros need a void function, and they leave only
  // this helper, not the test that called it.
  void copy_main_key(const char* image) {
    std::string bytes;
    ASSERT_TRUE(platform::sim::read_file(platform::to_wide(data_dir + "/" + image, platform::CodePage::utf8), bytes));
    int flags = 0;
    cr_handle context = 0;
    ASSERT_EQ(cr_init(1, state_.settings.gk_db3.c_str(), state_.settings.uz_db3.c_str(), "", nullptr, nullptr, &flags,
                      &context),
              0);
    ASSERT_EQ(cr_gk_copy_tm(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr), 0);
    cr_uninit(context);
  }
  // The flow's context before the dialog: the carrier's, no main key.
  void open_flow_context() {
    int flags = 0;
    state_.core.init(state_.carrier_mode, "", "", "", nullptr, nullptr, &flags, &state_.context);
  }
  // Each nested password dialog types `password` and presses OK.
  void nested_password(const std::wstring& password) {
    // The replacement runs the nested dialog to its end inside the call, as a modal dialog would,
    // and hands its result back to the outer one. The password is captured by value because the
    // lambda outlives this function.
    state_.operations.run_dialog = [this, password](int dialog, common::DialogBehaviour& behaviour) {
      EXPECT_EQ(dialog, FERROW_ENTER_PASSWORD);
      FakeDialogView view;
      view.run(behaviour);
      // Read after run, since it is the dialog's initialisation that fills in the prompt.
      nested_prompts_.push_back(view.controls[PASSWORD_PROMPT].text);
      view.type(PASSWORD_EDIT, password);
      view.click(common::id_ok);
      EXPECT_EQ(view.controls[PASSWORD_EDIT].text, L"");
      return view.result.value_or(0);
    };
  }
  // Moves the clock on in polling steps until the dialog ends.
  static void wait_for_end(FakeDialogView& view) {
    // At most 50 steps of 100 ms, 5 seconds of the fake clock. Running out is not a failure here;
    // it shows in the caller's check of view.result.
    for (int i = 0; i < 50 && !view.ended(); ++i) view.advance(100);
  }
  // Tests only that a context is open. One made by open_flow_context counts too, so after that
  // call a false answer means the dialog has closed it.
  bool main_key_loaded() const { return state_.context != 0; }

  keygen::FerrowState state_;
  std::vector<std::string> prnd_calls_;
  int prnd_answer_ = 0;
  std::vector<std::wstring> nested_prompts_;
};

// The count of failures starts at 5 and must be 0 as soon as the dialog is up, before the clock
// moves: opening the dialog resets it, not the successful load.
TEST_F(CarrierDialogs, TheTabletsMainKeyIsLoadedWhenTheTabletAnswers) {
  tablet_with_main_key("gk_plain.db3");
  open_flow_context();
  state_.main_key_failures = 5;
  FakeDialogView view;
  keygen::CAttachKeyCarrier dialog(state_);
  view.run(dialog);
  EXPECT_EQ(view.controls[SHARED_TM_PROMPT].text, L"Приложите таблетку с Главным ключом");
  EXPECT_EQ(state_.main_key_failures, 0);
  wait_for_end(view);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_TRUE(main_key_loaded());
  EXPECT_TRUE(view.boxes.empty());
  // Unlike the main key from files, the one from a tablet asks for no generator key.
  EXPECT_TRUE(prnd_calls_.empty());
}

TEST_F(CarrierDialogs, ATabletWithoutTheMainKeyIsToldThenTheKeyIsRead) {
  tablet_with_main_key(nullptr);
  open_flow_context();
  FakeDialogView view;
  // The key is put on the tablet while the message is up, as if the user had swapped tablets, so
  // the next polls find it. The single box shows that the wait resumed instead of complaining
  // again.
  view.on_box = [this](const std::wstring&) { copy_main_key("gk_plain.db3"); };
  keygen::CAttachKeyCarrier dialog(state_);
  view.run(dialog);
  wait_for_end(view);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Приложенная таблетка не содержит Главный ключ");
  EXPECT_EQ(view.boxes[0].caption, L"Quillmark 5.7.5");
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_TRUE(main_key_loaded());
}

// The first read is made without a password; its refusal brings up the nested dialog once, and the
// typed password then opens the key within the same wait.
TEST_F(CarrierDialogs, APasswordProtectedMainKeyAsksForItsPasswordFromInside) {
  tablet_with_main_key("gk_protected.db3");
  open_flow_context();
  nested_password(L"secret");
  FakeDialogView view;
  keygen::CAttachKeyCarrier dialog(state_);
  view.run(dialog);
  wait_for_end(view);
  ASSERT_EQ(nested_prompts_.size(), 1u);
  EXPECT_EQ(nested_prompts_[0], L"Введите пароль для Главного Ключа, прижмите таблетку:");
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_TRUE(main_key_loaded());
  // The password is gone from the program once the core has it.
  EXPECT_TRUE(state_.carrier_password.text().empty());
  // Six bytes, one for each letter of "secret". An empty string alone would not show that the
  // letters were overwritten.
  const char* bytes = state_.carrier_password.text().data();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(CarrierDialogs, TheFourthWrongPasswordEndsTheWait) {
  const std::wstring log = path("ferrow.log");
  // The log is one object for the whole program, so it is switched on here and must be switched
  // off again below, or later tests would write to this test's file.
  common::operation_log().configure(true, platform::from_wide(log, platform::CodePage::utf8));
  tablet_with_main_key("gk_protected.db3");
  open_flow_context();
  nested_password(L"wrong!");
  FakeDialogView view;
  keygen::CAttachKeyCarrier dialog(state_);
  view.run(dialog);
  wait_for_end(view);
  // Without a password, then three wrong ones: counted across the nested
  // dialogs, which do not start the count again.
  EXPECT_EQ(nested_prompts_.size(), 3u);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Попытка загрузки ГК из таблетки без знания пароля!");
  EXPECT_EQ(view.boxes[0].caption, L"Ошибка");
  EXPECT_EQ(view.result, common::id_cancel);
  EXPECT_FALSE(main_key_loaded());
  common::operation_log().configure(false, "");
  std::string logged;
  ASSERT_TRUE(platform::sim::read_file(log, logged));
  // The log is written in code page 1251, so the expected line is converted before the search; the
  // tab and the newline pin the message as the last field of its line.
  EXPECT_NE(logged.find(platform::from_wide(L"\tПопытка загрузки ГК из таблетки без знания пароля!\n",
                                            platform::CodePage::cp1251)),
            std::string::npos);
}

TEST_F(CarrierDialogs, NoTabletAsksForItUntilCancel) {
  tablet_with_main_key("gk_plain.db3");
  // Puts an empty reader in place of the one holding the tablet. Polling for 300 ms then leaves
  // the dialog open; the OK button is what brings up the request. The first answer, OK, tries
  // again and gets a second box, and Cancel there ends the dialog and must stop the timer.
  install_reader(1, "");
  FakeDialogView view;
  view.box_answers = {common::id_ok, common::id_cancel};
  keygen::CAttachKeyCarrier dialog(state_);
  view.run(dialog);
  view.advance(300);
  EXPECT_FALSE(view.ended());
  view.click(common::id_ok);
  ASSERT_EQ(view.boxes.size(), 2u);
  EXPECT_EQ(view.boxes[1].text, L"Приложите таблетку для чтения Главного ключа и нажмите OK");
  EXPECT_EQ(view.boxes[1].buttons, platform::MessageButtons::ok_cancel);
  EXPECT_EQ(view.result, common::id_cancel);
  EXPECT_FALSE(view.timer_running(keygen::CAttachKeyCarrier::poll_timer));
}

// The tablet with the key is in the reader, but mode 2 looks only for the token, so the key there
// does not help. The prompt names the token, and OK ends in a cancel with no box.
TEST_F(CarrierDialogs, NoDriverForTheCarrierCancelsSilently) {
  tablet_with_main_key("gk_plain.db3");
  state_.carrier_mode = 2;  // the token's driver is not there
  FakeDialogView view;
  keygen::CAttachKeyCarrier dialog(state_);
  view.run(dialog);
  EXPECT_EQ(view.controls[SHARED_TM_PROMPT].text, L"Вставьте Fobrix с Главным ключом");
  view.click(common::id_ok);
  EXPECT_EQ(view.result, common::id_cancel);
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_FALSE(main_key_loaded());
}

// Nothing is typed or clicked: the dialog tries the files without a password while it opens, and
// success ends it. The generator key is then asked for once, as subject 1 and mode 0, with the
// path of the main key's file.
TEST_F(CarrierDialogs, MainKeyFilesWithoutAPasswordCloseThePasswordDialogAtOnce) {
  FakeDialogView view;
  keygen::CEnterPassw dialog(state_, keygen::CEnterPassw::files_mode);
  view.run(dialog);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_EQ(view.controls[PASSWORD_PROMPT].text, L"Введите пароль для Главного Ключа:");
  EXPECT_TRUE(main_key_loaded());
  ASSERT_EQ(prnd_calls_.size(), 1u);
  EXPECT_EQ(prnd_calls_[0], "1 0 " + state_.settings.gk_db3);
}

// The main key itself loads here, so the cancel comes from the refused generator key alone, and
// the context already opened must not be left behind.
TEST_F(CarrierDialogs, AGeneratorKeyGivenUpClosesTheContext) {
  prnd_answer_ = 1;
  FakeDialogView view;
  keygen::CEnterPassw dialog(state_, keygen::CEnterPassw::files_mode);
  view.run(dialog);
  EXPECT_EQ(view.result, common::id_cancel);
  EXPECT_FALSE(main_key_loaded());
}

TEST_F(CarrierDialogs, WrongPasswordsEmptyTheFieldUntilTheFourth) {
  state_.settings.gk_db3 = data_dir + "/gk_protected.db3";
  // Left over from an earlier dialog. Opening must reset it: the try without a password counts as
  // 1 and the three typed ones as 2, 3 and 4, so the box comes after the last. Carried over, the 2
  // would end the dialog sooner.
  state_.main_key_failures = 2;
  FakeDialogView view;
  keygen::CEnterPassw dialog(state_, keygen::CEnterPassw::files_mode);
  view.run(dialog);
  EXPECT_FALSE(view.ended());
  for (int i = 0; i < 3; ++i) {
    // Checked before each typing, so the second and third rounds show that a wrong password was
    // cleared from the field.
    EXPECT_EQ(view.controls[PASSWORD_EDIT].text, L"");
    view.type(PASSWORD_EDIT, L"wrong");
    view.click(common::id_ok);
  }
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Попытка загрузки ГК без знания пароля!");
  EXPECT_EQ(view.result, common::id_cancel);

  // A second dialog over the same state starts its count again, so four earlier failures do not
  // stop the right password.
  FakeDialogView again;
  keygen::CEnterPassw second(state_, keygen::CEnterPassw::files_mode);
  again.run(second);
  again.type(PASSWORD_EDIT, L"secret");
  again.click(common::id_ok);
  EXPECT_EQ(again.result, common::id_ok);
  EXPECT_EQ(again.controls[PASSWORD_EDIT].text, L"");
  EXPECT_TRUE(main_key_loaded());
}

TEST_F(CarrierDialogs, AnUnreadableDisketteIsAskedForUntilCancel) {
  testing_support::EnvironmentScope drives;
  // Drive A: is a removable drive backed by an empty folder, so the key files cannot be found on
  // it. The first box comes while the dialog opens; each OK tries the drive again and Cancel ends
  // it, which makes three boxes for three answers.
  drives.set("ZARN_DRIVE_A", L"removable:" + path("empty"));
  std::filesystem::create_directories(std::filesystem::path(path("empty")));
  state_.settings.gk_db3 = "a:\\gk.db3";
  state_.settings.uz_db3 = "a:\\uz.db3";
  FakeDialogView view;
  view.box_answers = {common::id_ok, common::id_ok, common::id_cancel};
  keygen::CEnterPassw dialog(state_, keygen::CEnterPassw::files_mode);
  view.run(dialog);
  EXPECT_EQ(view.controls[PASSWORD_PROMPT].text, L"Вставьте носитель с Главным Ключом, введите пароль:");
  ASSERT_EQ(view.boxes.size(), 3u);
  for (const FakeDialogView::Box& box : view.boxes) {
    EXPECT_EQ(box.text, L"Вставьте носитель для чтения Главного Ключа и нажмите OK");
    EXPECT_EQ(box.caption, L"Quillmark");
  }
  EXPECT_EQ(view.result, common::id_cancel);

  // The same files missing from an ordinary folder: changing the medium would not help, so there
  // is one box that names both paths.
  state_.settings.gk_db3 = platform::from_wide(path("gk.db3"), platform::CodePage::utf8);
  state_.settings.uz_db3 = platform::from_wide(path("uz.db3"), platform::CodePage::utf8);
  FakeDialogView files;
  keygen::CEnterPassw missing(state_, keygen::CEnterPassw::files_mode);
  files.run(missing);
  ASSERT_EQ(files.boxes.size(), 1u);
  EXPECT_EQ(files.boxes[0].text, L"Ошибка чтения Главного Ключа!\n\nПроверьте файлы:\n" + path("gk.db3") + L"\n" +
                                     path("uz.db3"));
}

// In carrier mode the dialog only collects the password. It stays in state_.carrier_password for
// the caller to use, no key is loaded, and just the edit field is emptied.
TEST_F(CarrierDialogs, ThePasswordForTheCarrierIsHandedOnAndTheFieldWiped) {
  state_.carrier_mode = 2;
  FakeDialogView view;
  keygen::CEnterPassw dialog(state_, keygen::CEnterPassw::carrier_mode);
  view.run(dialog);
  EXPECT_EQ(view.controls[PASSWORD_PROMPT].text, L"Введите пароль для Главного Ключа, вставьте Fobrix:");
  view.type(PASSWORD_EDIT, L"abc");
  view.click(common::id_ok);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_EQ(state_.carrier_password.text(), "abc");
  EXPECT_EQ(view.controls[PASSWORD_EDIT].text, L"");
  EXPECT_FALSE(main_key_loaded());
}

// The answer is a code, not a count: -1 for no driver, 1 for the tablet's alone, 0 when both
// answer. The next test covers 2, the token's alone, which needs a set-up with no tablet.
TEST_F(CarrierDialogs, CarrierDrivers) {
  const binding::CoreTable& core = binding::linked_core();
  EXPECT_EQ(keygen::DetectCarrierDrivers(core), -1);
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  EXPECT_EQ(keygen::DetectCarrierDrivers(core), 1);
  add_carrier_rom("tok", carrier_test::bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  set_pcsc_readers("AMICON Token 0|tok\n");
  EXPECT_EQ(keygen::DetectCarrierDrivers(core), 0);
}

TEST_F(CarrierDialogs, TheTokenAloneIsTheTokensDriver) {
  add_carrier_rom("tok", carrier_test::bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  set_pcsc_readers("AMICON Token 0|tok\n");
  EXPECT_EQ(keygen::DetectCarrierDrivers(binding::linked_core()), 2);
}

TEST_F(CarrierDialogs, TheTabletWaitPollsTheProgramsContext) {
  // The tablet has no main key on purpose: this wait ends with OK at the first poll that finds a
  // tablet, whatever is on it. It polls through state_.context, so the context has to be open
  // first.
  tablet_with_main_key(nullptr);
  open_flow_context();
  auto wait = keygen::CAttachTM2(state_, L"Приложите таблетку для записи ключа ЭП");
  FakeDialogView view;
  view.run(*wait);
  EXPECT_EQ(view.controls[SHARED_TM_PROMPT].text, L"Приложите таблетку для записи ключа ЭП");
  view.advance(100);
  EXPECT_EQ(view.result, common::id_ok);
}

}  // namespace
