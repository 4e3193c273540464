// The key dialogs live under a display, shown from the extension's
// resources (129, 102, 140) by its own runner: a test thread reads their
// texts, types with WM_SETTEXT, takes their pictures and presses their
// buttons while the set-up's request waits for them on the main thread.
// The keys are the linked core's, the carriers simulated.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <climits>
#include <string>

#include "../../../tools/console/tests/console_keyset.h"
#include "common/shared_dialog_forms.h"
#include "core/binding/core_linked.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "shell/contextmenu/resource_key_dialogs.h"
#include "shell/contextmenu/win/key_dialog_windows.h"
#include "shell/contextmenu/win/resource.h"
#include "testing/carrier_fixture.h"
#include "carrier_keys.h"
#include "winui/tests/dialog_driver.h"

namespace contextmenu {
namespace {

using winui_test::control_text;

// Shows the real dialogs and works them from a second thread. The request on the main thread
// blocks until its dialog closes, so the driver has to be started first; it finds the window by
// its caption, reads and types, and makes it close. What it sees goes into locals captured by
// reference, which the main thread checks after finish() has returned. Those locals start with
// values the checks would reject, so a driver that gave up early cannot pass unnoticed.
const std::string mainkey_data = MAINKEY_DATA_DIR;

// SendMessageW returns after the dialog's thread has handled the text, including the edit's change
// notice, so the state of OK can be read straight afterwards without a wait.
void type_into(HWND dialog, int control, const std::wstring& text) {
  SendMessageW(GetDlgItem(dialog, control), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool enabled(HWND dialog, int control) { return IsWindowEnabled(GetDlgItem(dialog, control)) != 0; }

// As there is no scripted host here, dialogs_ gets the program's own runner and real time. The
// owner window is asked for through a function when it is needed, not fixed when the fixture is
// built.
class KeyDialogsWine : public carrier_test::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    console_test::key_set();
    state_.core = binding::linked_core();
  }
  void TearDown() override {
    state_.release_handles();
    SimTest::TearDown();
  }

  CommandState state_;
  ResourceKeyDialogs dialogs_{DialogHost{run_key_dialog, [] { return platform::WindowHandle(key_dialog_owner()); },
                                         [] { return std::time(nullptr); }}};
};

TEST_F(KeyDialogsWine, ThePasswordDialogEnablesOkAtARightSixthCharacter) {
  const console_test::KeySet& keys = console_test::key_set();
  state_.keys.signature_key = (keys.folder / "user.key").u8string();
  int flags = 0;
  // The key is loaded into this context, so it must be open before the request is made.
  ASSERT_EQ(state_.core.init(0, "", "", "", nullptr, nullptr, &flags, &state_.context), 0);
  const std::wstring caption = platform::to_wide(state_.keys.signature_key, platform::CodePage::utf8);
  const std::wstring password = platform::to_wide(keys.password, platform::CodePage::utf8);
  std::wstring prompt;
  bool at_start = true, at_five = true, at_wrong_sixth = true, at_right = false;
  LRESULT limit = 0;
  winui_test::DialogDriver driver([&] {
    // In this mode the caption is the key file's path, which is what the driver searches for.
    HWND dialog = winui_test::wait_for_dialog(caption.c_str());
    if (dialog == nullptr) return false;
    prompt = control_text(dialog, IDC_PASSW_PROMPT);
    limit = SendMessageW(GetDlgItem(dialog, IDC_PASSW_EDIT), EM_GETLIMITTEXT, 0, 0);
    at_start = enabled(dialog, IDOK);
    type_into(dialog, IDC_PASSW_EDIT, password.substr(0, 5));
    at_five = enabled(dialog, IDOK);
    // Picks a sixth character that is sure to differ from the right one: A, or B when the password
    // itself ends in A.
    type_into(dialog, IDC_PASSW_EDIT, password.substr(0, 5) + (password[5] == L'A' ? L"B" : L"A"));
    at_wrong_sixth = enabled(dialog, IDOK);
    type_into(dialog, IDC_PASSW_EDIT, password);
    at_right = enabled(dialog, IDOK);
    winui_test::screenshot(dialog, "contextmenu_enter_passw");
    // The click is posted, not sent, so the driver does not wait for the load and the closing that
    // it starts.
    winui_test::post_click(dialog, IDOK);
    return true;
  });
  EXPECT_TRUE(dialogs_.load_key_with_password(state_));
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Вставьте носитель с ключом ЭП, введите пароль:");
  EXPECT_EQ(limit, 6);
  EXPECT_FALSE(at_start);
  EXPECT_FALSE(at_five);
  EXPECT_FALSE(at_wrong_sixth);
  EXPECT_TRUE(at_right);
  EXPECT_NE(state_.private_key, 0);
}

TEST_F(KeyDialogsWine, TheMainKeysPasswordIsAskedAfterTheUntypedTry) {
  state_.keys.main_key_in_files = true;
  state_.keys.gk = mainkey_data + "/gk_protected.db3";
  state_.keys.uz = mainkey_data + "/uz.db3";
  std::wstring prompt;
  bool ok_empty = true;
  winui_test::DialogDriver driver([&] {
    HWND dialog = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
    if (dialog == nullptr) return false;
    prompt = control_text(dialog, IDC_PASSW_PROMPT);
    // The untyped try failed: the edit is empty and OK waits for text.
    if (!winui_test::wait_until([&] { return !enabled(dialog, IDOK); })) return false;
    ok_empty = enabled(dialog, IDOK);
    type_into(dialog, IDC_PASSW_EDIT, L"secret");
    winui_test::screenshot(dialog, "contextmenu_enter_passw_main_key");
    winui_test::post_click(dialog, IDOK);
    return true;
  });
  EXPECT_TRUE(dialogs_.open_main_key(state_, ""));
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Вставьте носитель с Главным Ключом, введите пароль:");
  EXPECT_FALSE(ok_empty);
  EXPECT_NE(state_.context, 0);
}

TEST_F(KeyDialogsWine, TheTabletDialogLoadsTheKeyWhenTheTabletComes) {
  add_tablet("t", 0x0C);
  install_reader(1, "t");
  contextmenu_test::make_tablet_key();
  // The key is made while the tablet is in the reader; taking it out makes the dialog open into
  // its wait.
  install_reader(1, "");
  state_.keys.carrier_mode = 1;
  int flags = 0;
  ASSERT_EQ(state_.core.init(1, "", "", "", nullptr, nullptr, &flags, &state_.context), 0);
  std::wstring prompt;
  bool ok_hidden = false;
  winui_test::DialogDriver driver([&] {
    HWND dialog = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
    if (dialog == nullptr) return false;
    prompt = control_text(dialog, common::contextmenu_attach_tm.prompt_control);
    ok_hidden = !IsWindowVisible(GetDlgItem(dialog, IDOK));
    winui_test::screenshot(dialog, "contextmenu_attach_tm");
    // Put in from the driver's thread after the checks, for the dialog closes by itself once the
    // key is loaded. With OK hidden there is nothing to press, so the driver waits for the window
    // to vanish.
    install_reader(1, "t");
    return winui_test::wait_until([&] { return !IsWindow(dialog); });
  });
  EXPECT_TRUE(dialogs_.load_key_from_carrier(state_, "Приложите таблетку с ключом ЭП"));
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Приложите таблетку с ключом ЭП");
  EXPECT_TRUE(ok_hidden);
  EXPECT_NE(state_.private_key, 0);
}

TEST_F(KeyDialogsWine, TheNumberDialogTakesAnyInt) {
  std::wstring shown;
  int low = 0, high = 0;
  bool buddy = false;
  winui_test::DialogDriver driver([&] {
    HWND dialog = winui_test::wait_for_dialog(L"Номер абонента");
    if (dialog == nullptr) return false;
    shown = control_text(dialog, IDC_NOMER_EDIT);
    HWND spin = GetDlgItem(dialog, IDC_NOMER_SPIN);
    // The control writes the limits through these two pointers. That works because the driver is a
    // thread of the same process.
    SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    buddy = reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)) == GetDlgItem(dialog, IDC_NOMER_EDIT);
    // A negative number shows that the edit takes a sign and that the value comes back to the
    // caller as typed.
    type_into(dialog, IDC_NOMER_EDIT, L"-17");
    winui_test::screenshot(dialog, "contextmenu_nomer");
    winui_test::post_click(dialog, IDOK);
    return true;
  });
  int number = 2;
  EXPECT_TRUE(dialogs_.ask_number(number));
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(shown, L"2");
  EXPECT_EQ(low, INT_MIN);
  EXPECT_EQ(high, INT_MAX);
  EXPECT_TRUE(buddy);
  EXPECT_EQ(number, -17);
}

}  // namespace
}  // namespace contextmenu
