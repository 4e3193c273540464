// The extension's key dialogs over the linked core, simulated carriers and
// a recording view on its virtual clock: the password dialog's three modes,
// the tablet dialog's wait and loads, the number dialog, and the key
// dialogs as the set-ups ask for them. Nested dialogs are played by a
// script, one step per dialog shown; boxes outside a view go to the hook.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../../common/tests/message_box_recorder.h"
#include "../../../tools/console/tests/console_keyset.h"
#include "base/key_password_check.h"
#include "common/operation_log.h"
#include "common/shared_dialog_forms.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "operations/files/core_text.h"
#include "platform/codepage.h"
#include "platform/device_sim.h"
#include "shell/contextmenu/attach_tm.h"
#include "shell/contextmenu/enter_passw.h"
#include "shell/contextmenu/nomer_dlg.h"
#include "shell/contextmenu/resource_key_dialogs.h"
#include "testing/carrier_fixture.h"
#include "carrier_keys.h"
#include "dialog_script.h"
#include "testing/fake_dialog_view.h"

namespace contextmenu {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeDialogView;

// Runs the key dialogs against the linked core and checks what they leave in the shared
// CommandState: a context, a private key or neither. A test prepares files or a simulated carrier,
// runs a dialog on a FakeDialogView, then types, clicks or moves the virtual clock by hand, so
// polling happens when the test says so. A dialog opened from inside another goes through
// host_.run_dialog to the script. Several dialogs end with OK although nothing was loaded, so the
// handles in state_ decide success, not the view's result.
const std::string mainkey_data = MAINKEY_DATA_DIR;
constexpr int tm_dialog = common::contextmenu_attach_tm.dialog;
constexpr int tm_prompt = common::contextmenu_attach_tm.prompt_control;

// Relies on u8string() returning std::string, as it does before C++20; from C++20 on it returns
// std::u8string and this would not compile.
std::string utf8(const fs::path& path) { return path.u8string(); }

// A wrong password that passes the dialog's check of its sixth character.
std::wstring wrong_password() {
  // The check character is computed from these five, so OK becomes enabled and the password gets
  // as far as the core, which then refuses it. A plain wrong word would leave OK disabled.
  const char first_five[] = "Wr0ng";
  return L"Wr0ng" + std::wstring(1, static_cast<wchar_t>(key_password_check_char(first_five)));
}

// cr_load_elgkey counted, then the core's own.
int loads = 0;
// Has the signature of the core's own function so that it can take its place in state_.core. The
// arguments and the answer pass through unchanged; a test sees the same loads, just counted.
cr_result counted_load(cr_handle context, const char* password, int length, const char* path, int reserved,
                       void* rom, int* rom_length, char* id, int* id_size, cr_handle* key) {
  ++loads;
  return cr_load_elgkey(context, password, length, path, reserved, rom, rom_length, id, id_size, key);
}

// Shared ground for the dialog tests: one state, one host and one session, made afresh for each
// test by the test framework. The helpers prepare either key files or a carrier; those that open a
// context are for the signature key, while the main key's dialogs have to open the context
// themselves.
class KeyDialogsTest : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    console_test::key_set();
    state_.core = binding::linked_core();
    host_.run_dialog = script_.runner();
    // The host's clock is real time, unlike the view's, which moves only when a test advances it.
    host_.clock = [] { return std::time(nullptr); };
    // A global is not renewed with the fixture, so the count has to be cleared here.
    loads = 0;
  }
  void TearDown() override {
    // The handles go first, while the simulated carriers they were opened over are still set up.
    // The log is then switched off because it is shared by the process and would otherwise keep
    // pointing at this test's file.
    state_.release_handles();
    common::operation_log().configure(false, "");
    SimTest::TearDown();
  }

  // Gives the dialog up to 60 steps of 100 ms, which is 6 seconds of virtual time, and stops early
  // once it has ended. Running out of steps is not a failure here; the caller has to check the
  // result.
  static void wait_for_end(FakeDialogView& view, int ticks = 60) {
    for (int i = 0; i < ticks && !view.ended(); ++i) view.advance(100);
  }

  // Opens the context as well, because the password dialog in this mode loads the key into a
  // context that already exists.
  void key_file_settings(const std::string& key_file) {
    state_.keys.carrier_mode = 0;
    state_.keys.signature_key = key_file;
    int flags = 0;
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // no usable context.
    ASSERT_EQ(state_.core.init(0, "", "", "", nullptr, nullptr, &flags, &state_.context), 0);
  }
  // No context is opened here on purpose of the checks: the tests look for a context that the
  // dialog itself has made.
  void main_key_files(const std::string& gk, const std::string& uz) {
    state_.keys.carrier_mode = 0;
    state_.keys.main_key_in_files = true;
    state_.keys.gk = gk;
    state_.keys.uz = uz;
  }
  // A tablet in the reader holding a signature key made on it.
  void tablet_with_key() {
    add_tablet("t", 0x0C);
    install_reader(1, "t");
    contextmenu_test::make_tablet_key();
  }
  // The image decides the case: gk_plain.db3 opens without a password, gk_protected.db3 needs
  // "secret". The other two files are the same for both.
  void main_key_on_tablet(const char* image) {
    contextmenu_test::copy_main_key_to_tablet(mainkey_data + "/" + image, mainkey_data + "/gk_plain.db3",
                                              mainkey_data + "/uz.db3");
  }
  // The carrier number goes both into the settings, which the dialog reads, and into the core's
  // init; the two have to agree.
  void open_carrier_context(int carrier) {
    state_.keys.carrier_mode = carrier;
    int flags = 0;
    ASSERT_EQ(state_.core.init(carrier, "", "", "", nullptr, nullptr, &flags, &state_.context), 0);
  }
  // Switches the log off before reading its file, so nothing is recorded after this call until
  // log_on() is called again. The file is in code page 1251 and is turned into UTF-8 to be
  // compared with the literals here. A second call, as in a failure message, reads the same file
  // again.
  std::string logged() {
    common::operation_log().configure(false, "");
    std::string text;
    platform::sim::read_file(path("ctx.log"), text);
    return platform::from_wide(platform::to_wide(text, platform::CodePage::cp1251), platform::CodePage::utf8);
  }
  void log_on() { common::operation_log().configure(true, platform::from_wide(path("ctx.log"), platform::CodePage::utf8)); }

  CommandState state_;
  DialogHost host_;
  // Must stay below state_ and host_, since members are built in the order they are declared. It
  // is built before SetUp fills the host in, so it works through references: a runner set later is
  // still the one it uses.
  KeyDialogSession session_{state_, host_};
  contextmenu_test::DialogScript script_;
};

// ---- The password dialog, mode 0: a key file and its typed password.

TEST_F(KeyDialogsTest, OkWaitsForARightSixthCharacterOfSix) {
  const console_test::KeySet& keys = console_test::key_set();
  key_file_settings(utf8(keys.folder / "user.key"));
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::key_file);
  view.run(dialog);
  EXPECT_EQ(view.caption, platform::to_wide(utf8(keys.folder / "user.key"), platform::CodePage::utf8));
  EXPECT_EQ(view.controls[IDC_PASSW_EDIT].limit, 6);
  EXPECT_FALSE(view.controls[common::id_ok].enabled);
  // The sixth character is checked against the first five: after "abcde" it has to be 8, so
  // "abcde9" is refused. The seven characters of "XyZ23Lx" are cut to "XyZ23L", which is right,
  // and clearing the edit disables OK again.
  const struct {
    const wchar_t* typed;
    bool enabled;
  } cases[] = {{L"abcde", false}, {L"abcde9", false}, {L"abcde8", true}, {L"ACDEFg", true},
               {L"XyZ23L", true}, {L"XyZ23Lx", true} /* the edit keeps six */, {L"", false}};
  for (const auto& c : cases) {
    view.type(IDC_PASSW_EDIT, c.typed);
    // The narrowing copy of the typed text is good for ASCII alone, which is what the table holds.
    EXPECT_EQ(view.controls[common::id_ok].enabled, c.enabled) << std::string(c.typed, c.typed + wcslen(c.typed));
  }
  EXPECT_FALSE(view.ended());
}

TEST_F(KeyDialogsTest, TheRightPasswordLoadsTheKeyAndLeavesNoText) {
  const console_test::KeySet& keys = console_test::key_set();
  key_file_settings(utf8(keys.folder / "user.key"));
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::key_file);
  view.run(dialog);
  view.type(IDC_PASSW_EDIT, platform::to_wide(keys.password, platform::CodePage::utf8));
  ASSERT_TRUE(view.controls[common::id_ok].enabled);
  view.click(common::id_ok);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_NE(state_.private_key, 0);
  // The password must not stay in the edit once the key is loaded.
  EXPECT_EQ(view.controls[IDC_PASSW_EDIT].text, L"");
  EXPECT_TRUE(view.boxes.empty());
}

TEST_F(KeyDialogsTest, ThreeWrongPasswordsEndWithoutAKey) {
  const console_test::KeySet& keys = console_test::key_set();
  key_file_settings(utf8(keys.folder / "user.key"));
  log_on();
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::key_file);
  view.run(dialog);
  // After the first two failures the dialog stays open and is ready for a new try: empty edit, OK
  // disabled again, focus back in the edit. The third failure, after the loop, brings the box and
  // ends the dialog.
  for (int i = 0; i < 2; ++i) {
    view.type(IDC_PASSW_EDIT, wrong_password());
    view.click(common::id_ok);
    EXPECT_FALSE(view.ended()) << i;
    EXPECT_EQ(view.controls[IDC_PASSW_EDIT].text, L"");
    EXPECT_FALSE(view.controls[common::id_ok].enabled);
    EXPECT_EQ(view.focused, IDC_PASSW_EDIT);
  }
  view.type(IDC_PASSW_EDIT, wrong_password());
  view.click(common::id_ok);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, L"Ошибка ввода пароля!");
  EXPECT_EQ(view.boxes[0].caption, L"Ошибка");
  // The generator is keyed all the same; the caller sees no key.
  EXPECT_EQ(view.result, common::id_ok);
  // OK with a zero handle is how a caller learns that three tries were used up; testing the
  // dialog's result alone would take this for a loaded key.
  EXPECT_EQ(state_.private_key, 0);
  EXPECT_NE(logged().find("\tПопытка подписи файла без знания пароля!\n"), std::string::npos) << logged();
}

TEST_F(KeyDialogsTest, AMissingKeyFileIsNamed) {
  const std::string missing = platform::from_wide(path("nokey.key"), platform::CodePage::utf8);
  key_file_settings(missing);
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::key_file);
  view.run(dialog);
  // This text passes the sixth character check, so the click reaches the load and the missing file
  // is what fails. One click is enough for the box, with no count of tries.
  view.type(IDC_PASSW_EDIT, L"abcde8");
  view.click(common::id_ok);
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text, platform::to_wide("Файл ключей " + missing + " не найден", platform::CodePage::utf8));
  EXPECT_EQ(view.boxes[0].caption, L"Ошибка загрузки файла ключей");
  EXPECT_EQ(state_.private_key, 0);
}

// Cancel has to wipe the edit just as a successful load does, even though the password was never
// used.
TEST_F(KeyDialogsTest, CancelWipesTheText) {
  key_file_settings(utf8(console_test::key_set().folder / "user.key"));
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::key_file);
  view.run(dialog);
  view.type(IDC_PASSW_EDIT, L"abcde8");
  view.click(common::id_cancel);
  EXPECT_EQ(view.result, common::id_cancel);
  EXPECT_EQ(view.controls[IDC_PASSW_EDIT].text, L"");
}

// ---- Mode 1: the main key from its files.

TEST_F(KeyDialogsTest, AMainKeyWithoutPasswordLoadsUntyped) {
  main_key_files(mainkey_data + "/gk_plain.db3", mainkey_data + "/uz.db3");
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::main_key_files);
  view.run(dialog);
  EXPECT_EQ(view.caption, L"Quillmark 5.7.5");
  EXPECT_EQ(view.controls[IDC_PASSW_PROMPT].text, L"Вставьте носитель с Главным Ключом, введите пароль:");
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_NE(state_.context, 0);
  EXPECT_EQ(state_.password_tries, -1);
}

TEST_F(KeyDialogsTest, AMainKeyWithAPasswordAllowsThreeTypedTries) {
  main_key_files(mainkey_data + "/gk_protected.db3", mainkey_data + "/uz.db3");
  log_on();
  // The untyped try at the start is not one of the three: two wrong words keep the dialog open in
  // both passes, and the third decides.
  for (const bool right_at_last : {true, false}) {
    // The count of tries lives in the state, not in the dialog, so a second dialog would go on
    // from where the first one stopped.
    state_.password_tries = 0;
    FakeDialogView view;
    CEnterPassw dialog(session_, CEnterPassw::main_key_files);
    view.run(dialog);
    EXPECT_FALSE(view.ended());  // the try without a password failed
    for (int i = 0; i < 2; ++i) {
      view.type(IDC_PASSW_EDIT, L"wrong");
      view.click(common::id_ok);
      EXPECT_FALSE(view.ended());
    }
    view.type(IDC_PASSW_EDIT, right_at_last ? L"secret" : L"wrong");
    view.click(common::id_ok);
    if (right_at_last) {
      EXPECT_EQ(view.result, common::id_ok);
      EXPECT_NE(state_.context, 0);
      EXPECT_TRUE(view.boxes.empty());
    } else {
      ASSERT_EQ(view.boxes.size(), 1u);
      EXPECT_EQ(view.boxes[0].text, L"Попытка загрузки ГК без знания пароля!");
      EXPECT_EQ(view.result, common::id_cancel);
      // The first pass left its context open and nothing between the passes releases it, so this
      // also shows that an earlier context does not survive a failed load.
      EXPECT_EQ(state_.context, 0);
    }
  }
  EXPECT_NE(logged().find("\tПопытка загрузки ГК без знания пароля!\n"), std::string::npos);
}

TEST_F(KeyDialogsTest, AnUnreadableMainKeyOnADisketteIsAskedForAgain) {
  // The drive exists but has no files, so the load fails as with the wrong diskette. OK on the
  // first box tries again, which fails and brings the second box; Cancel there ends the dialog.
  // Both happen inside run().
  const fs::path empty = fs::path(path("empty"));
  fs::create_directories(empty);
  testing_support::EnvironmentScope drives;
  drives.set("ZARN_DRIVE_A", L"removable:" + empty.wstring());
  main_key_files("a:\\gk.db3", "a:\\uz.db3");
  FakeDialogView view;
  view.box_answers = {common::id_ok, common::id_cancel};
  CEnterPassw dialog(session_, CEnterPassw::main_key_files);
  view.run(dialog);
  ASSERT_EQ(view.boxes.size(), 2u);
  for (const FakeDialogView::Box& box : view.boxes) {
    EXPECT_EQ(box.text, L"Вставьте носитель для чтения Главного Ключа и нажмите OK");
    EXPECT_EQ(box.caption, L"Quillmark 5.7.5");
    EXPECT_EQ(box.buttons, platform::MessageButtons::ok_cancel);
  }
  EXPECT_EQ(view.result, common::id_cancel);

  // The same files on C: are not asked for.
  const std::string gk = platform::from_wide(path("gk.db3"), platform::CodePage::utf8);
  const std::string uz = platform::from_wide(path("uz.db3"), platform::CodePage::utf8);
  main_key_files(gk, uz);
  FakeDialogView fixed;
  CEnterPassw again(session_, CEnterPassw::main_key_files);
  fixed.run(again);
  ASSERT_EQ(fixed.boxes.size(), 1u);
  // rfind with position 0 tests for a prefix. The text is compared up to the error code, whose
  // value is left open.
  EXPECT_EQ(fixed.boxes[0].text.rfind(L"Не найден Главный Ключ или Узлы Замены!\nИмя файла: " +
                                          platform::to_wide(gk, platform::CodePage::utf8) + L"\nУзел замены: " +
                                          platform::to_wide(uz, platform::CodePage::utf8) + L"\n\nКод ошибки: ",
                                      0),
            0u)
      << platform::from_wide(fixed.boxes[0].text, platform::CodePage::utf8);
  EXPECT_EQ(fixed.boxes[0].caption, L"Ошибка Quillmark 5.7.5");
  EXPECT_EQ(fixed.result, common::id_cancel);
}

TEST_F(KeyDialogsTest, ModeTwoHandsThePasswordOutAndWipesTheEdit) {
  // Mode 2 loads nothing: the typed password goes into this object, which the caller owns and
  // which must outlive the dialog. No keys or context are prepared for that reason.
  operations::SecretText handed;
  FakeDialogView view;
  CEnterPassw dialog(session_, CEnterPassw::main_key_password, &handed);
  view.run(dialog);
  EXPECT_EQ(view.controls[IDC_PASSW_PROMPT].text, L"Введите пароль для Главного Ключа, прижмите таблетку:");
  // OK starts enabled with an empty edit and follows the text only from the first change on, so
  // typing an empty text is what disables it.
  EXPECT_TRUE(view.controls[common::id_ok].enabled);
  view.type(IDC_PASSW_EDIT, L"");
  EXPECT_FALSE(view.controls[common::id_ok].enabled);
  view.type(IDC_PASSW_EDIT, L"secret");
  EXPECT_TRUE(view.controls[common::id_ok].enabled);
  view.click(common::id_ok);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_EQ(handed.text(), "secret");
  EXPECT_EQ(view.controls[IDC_PASSW_EDIT].text, L"");
}

// ---- The tablet dialog, mode 0: the signature key from the carrier.

TEST_F(KeyDialogsTest, ATabletAtTheThirdPollLoadsAt300Ms) {
  tablet_with_key();
  // The key has to be made with the tablet in the reader, which is then emptied so that the dialog
  // begins with a wait.
  install_reader(1, "");
  open_carrier_context(1);
  FakeDialogView view;
  CAttachTM dialog(session_, CAttachTM::signature_key, "Приложите таблетку с ключом ЭП");
  view.run(dialog);
  EXPECT_EQ(view.controls[tm_prompt].text, L"Приложите таблетку с ключом ЭП");
  // Polls at 100 and 200 ms find no tablet. It is put in after them, so the poll at 300 ms is the
  // first to see it, and the load is done within that same poll.
  view.advance(200);
  EXPECT_FALSE(view.ended());
  install_reader(1, "t");
  view.advance(100);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_EQ(view.ended_at_ms, 300u);
  EXPECT_NE(state_.private_key, 0);
  EXPECT_FALSE(view.timer_running(CAttachTM::poll_timer));
}

TEST_F(KeyDialogsTest, ATokenKeyLoadsOnceTheTokenAnswers) {
  add_carrier_rom("tok", carrier_test::bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  set_pcsc_readers("AMICON Token 0|tok\n");
  // The key is written to the token before the dialog's context is opened, and both use carrier 2.
  contextmenu_test::make_carrier_key(2, "TOKEN006");
  open_carrier_context(2);
  FakeDialogView view;
  CAttachTM dialog(session_, CAttachTM::signature_key, "Вставьте FOBRIX с ключом ЭП");
  view.run(dialog);
  // The moment of loading is not fixed here, unlike the tablet test, only that it comes within the
  // helper's steps.
  wait_for_end(view);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_NE(state_.private_key, 0);
  EXPECT_TRUE(view.boxes.empty());
}

TEST_F(KeyDialogsTest, CancelStopsTheWait) {
  add_tablet("t", 0x0C);
  install_reader(1, "");
  open_carrier_context(1);
  FakeDialogView view;
  CAttachTM dialog(session_, CAttachTM::signature_key, "");
  view.run(dialog);
  // Five poll intervals with an empty reader leave the dialog waiting. Cancel must also stop the
  // timer, or polls would reach a dialog that has ended.
  view.advance(500);
  view.click(common::id_cancel);
  EXPECT_EQ(view.result, common::id_cancel);
  EXPECT_FALSE(view.timer_running(CAttachTM::poll_timer));
  EXPECT_EQ(state_.private_key, 0);
}

TEST_F(KeyDialogsTest, NoDriverIsToldAndCancels) {
  const struct {
    int carrier;
    const wchar_t* text;
  } cases[] = {{1, L"Не найден драйвер таблетки Hollet !"}, {2, L"Не найден драйвер FOBRIX !"}};
  // No reader is installed in this test, so the first poll at 100 ms already fails and ends the
  // wait. Mode 1 is used because it needs no open context.
  for (const auto& c : cases) {
    state_.keys.carrier_mode = c.carrier;
    FakeDialogView view;
    CAttachTM dialog(session_, CAttachTM::main_key, "");
    view.run(dialog);
    view.advance(100);
    ASSERT_EQ(view.boxes.size(), 1u) << c.carrier;
    EXPECT_EQ(view.boxes[0].text, c.text);
    EXPECT_EQ(view.boxes[0].caption, L"Ошибка инициализации 1");
    EXPECT_EQ(view.result, common::id_cancel);
    EXPECT_FALSE(view.timer_running(CAttachTM::poll_timer));
  }
}

TEST_F(KeyDialogsTest, SevenFailedLoadsAskOnceYesRunsSevenMoreNoGivesUp) {
  add_tablet("t", 0x0C);  // no key on it
  install_reader(1, "t");
  open_carrier_context(1);
  // Has to be put in before the dialog runs, as the loads are made through state_.core.
  state_.core.cr_load_elgkey = counted_load;
  log_on();
  FakeDialogView view;
  view.box_answers = {common::id_yes, common::id_no};
  CAttachTM dialog(session_, CAttachTM::signature_key, "");
  view.run(dialog);
  view.advance(100);
  // Seven loads fail and the question comes; Yes allows seven more, No after those ends it: 7 + 7
  // = 14 loads and two boxes. They fall within a single poll, since the clock moves by 100 ms
  // once.
  EXPECT_EQ(loads, 14);
  ASSERT_EQ(view.boxes.size(), 2u);
  for (const FakeDialogView::Box& box : view.boxes) {
    EXPECT_EQ(box.text, L"Ошибка чтения ключа ЭП из таблетки, повторить?");
    EXPECT_EQ(box.caption.rfind(L"Ошибка", 0), 0u);
    EXPECT_EQ(box.buttons, platform::MessageButtons::yes_no);
    EXPECT_EQ(box.icon, platform::MessageIcon::question);
  }
  // Giving up still ends with OK, so the zero private key is the sign of failure.
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_EQ(state_.private_key, 0);
  EXPECT_NE(logged().find("\tОшибка чтения ключа ЭП из таблетки\n"), std::string::npos);
}

// ---- Mode 1: the main key on the carrier.

TEST_F(KeyDialogsTest, TheMainKeyOnATabletWithoutPassword) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  main_key_on_tablet("gk_plain.db3");
  state_.keys.carrier_mode = 1;
  state_.keys.main_key_in_files = false;
  // Starts from a value that no load would leave by chance, so the 0 expected below shows that the
  // count is reset.
  state_.password_tries = 5;
  FakeDialogView view;
  CAttachTM dialog(session_, CAttachTM::main_key, "Приложите таблетку с Главным ключом");
  view.run(dialog);
  view.advance(100);
  EXPECT_EQ(view.result, common::id_ok);
  EXPECT_NE(state_.context, 0);
  EXPECT_EQ(state_.password_tries, 0);
  // No password dialog may be opened when the key loads without one.
  EXPECT_TRUE(script_.shown.empty());
}

TEST_F(KeyDialogsTest, APasswordedMainKeyOnATabletTakesAtMostTwoTypedPasswords) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  main_key_on_tablet("gk_protected.db3");
  state_.keys.carrier_mode = 1;
  state_.keys.main_key_in_files = false;
  const struct {
    std::vector<std::wstring> typed;
    bool loaded;
  } cases[] = {{{L"secret"}, true}, {{L"wrong", L"secret"}, true}, {{L"wrong", L"wrong"}, false}};
  // The first poll meets a key that needs a password and opens the password dialog through the
  // script, once per entry in typed. After {"wrong", "wrong"} the tablet dialog ends with OK but
  // without a context; a third question would show up as an extra entry in shown.
  for (const auto& c : cases) {
    script_.shown.clear();
    for (const std::wstring& password : c.typed) script_.type(password);
    FakeDialogView view;
    CAttachTM dialog(session_, CAttachTM::main_key, "");
    view.run(dialog);
    view.advance(100);
    EXPECT_EQ(view.result, common::id_ok);
    EXPECT_EQ(script_.shown, std::vector<int>(c.typed.size(), IDD_ENTER_PASSW));
    EXPECT_EQ(state_.context != 0, c.loaded);
    EXPECT_TRUE(script_.steps.empty());
    // Returns the context to 0, otherwise the next case would find the handle of this one and the
    // loaded check would mean nothing.
    state_.release_handles();
  }
}

// ---- The number dialog.

TEST_F(KeyDialogsTest, TheNumberIsAWholeNumber) {
  CNomerDlg dialog(2);
  FakeDialogView view;
  view.run(dialog);
  EXPECT_EQ(view.controls[IDC_NOMER_EDIT].text, L"2");
  // Text with anything after the digits is refused with a box and the dialog stays open for a
  // correction.
  view.type(IDC_NOMER_EDIT, L"7x");
  view.click(common::id_ok);
  EXPECT_FALSE(view.ended());
  ASSERT_EQ(view.boxes.size(), 1u);
  view.type(IDC_NOMER_EDIT, L"-2147483648");
  view.click(common::id_ok);
  EXPECT_EQ(view.result, common::id_ok);
  // Written as a difference because 2147483648 does not fit an int and the minus sign is applied
  // after the literal is read.
  EXPECT_EQ(dialog.number(), -2147483647 - 1);
}

// ---- The key dialogs as the set-ups ask for them.

TEST_F(KeyDialogsTest, TheSetUpsRequestsShowTheirDialogs) {
  const console_test::KeySet& keys = console_test::key_set();
  // Uses the fixture's host after SetUp has given it the script's runner, so these requests are
  // played by steps in the order they were added.
  ResourceKeyDialogs dialogs(host_);
  // The number: shown, Cancel keeps it.
  int number = 5;
  script_.steps.push_back([](FakeDialogView& view) {
    view.type(IDC_NOMER_EDIT, L"12");
    view.click(common::id_ok);
  });
  EXPECT_TRUE(dialogs.ask_number(number));
  EXPECT_EQ(number, 12);
  // Cancel must answer false and leave the caller's number alone: it stays 12, not 5 and not a
  // half-typed value.
  script_.steps.push_back([](FakeDialogView& view) { view.click(common::id_cancel); });
  EXPECT_FALSE(dialogs.ask_number(number));
  EXPECT_EQ(number, 12);
  // The main key from files, then the typed key.
  main_key_files(utf8(keys.folder / "gk.db3"), utf8(keys.folder / "uz.db3"));
  // No step is added for this dialog: the key set's main key opens without a password and the
  // dialog ends by itself. The context it leaves is the one the signature key is loaded into next,
  // so the two requests cannot be swapped.
  EXPECT_TRUE(dialogs.open_main_key(state_, ""));
  EXPECT_NE(state_.context, 0);
  state_.keys.signature_key = utf8(keys.folder / "user.key");
  script_.type(platform::to_wide(keys.password, platform::CodePage::utf8));
  EXPECT_TRUE(dialogs.load_key_with_password(state_));
  EXPECT_NE(state_.private_key, 0);
  EXPECT_EQ(script_.shown, (std::vector<int>{IDD_NOMER, IDD_NOMER, IDD_ENTER_PASSW, IDD_ENTER_PASSW}));
}

}  // namespace
}  // namespace contextmenu
