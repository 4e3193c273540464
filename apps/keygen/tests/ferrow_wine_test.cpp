// The key generation program's windows under Wine: dialogs from the
// program's resources driven by posted messages, their texts read back and
// a picture of each in build/test-artifacts/; and Ferrow.exe itself, which
// opens the wizard, or ends without a window after the binder's message.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/core_binding.h"
#include "apps/keygen/ferrow_startup.h"
#include "apps/keygen/master_key_creation.h"
#include "apps/keygen/new_password_dialog.h"
#include "apps/keygen/tests/ferrow_program.h"
#include "apps/keygen/wizard_master_key.h"
#include "apps/keygen/windows/ferrow_windows.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/fake_dialog_view.h"
#include "testing/settings_registry.h"
#include "winui/behaviour_dialog.h"
#include "winui/tests/dialog_driver.h"

namespace {

using winui_test::control_text;
using winui_test::DialogDriver;

// Registry values, the core's library path and the message box log are handled as narrow UTF-8
// text in these tests, while paths and control texts are wide, so paths pass through here.
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// The child window (a page) that holds `control`.
HWND page_with(HWND dialog, int control) {
  // Carries the wanted ID in and the result out through the callback's LPARAM; the callback must
  // convert to a plain function pointer, so it can capture nothing.
  struct Search {
    int control;
    HWND found;
  } search{control, nullptr};
  // The enumeration also descends into nested windows, so a control on a page inside a sheet
  // inside the dialog is reached. Its return value says nothing useful here, because stopping at a
  // match also makes it FALSE.
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(child) == s->control && GetParent(child) != nullptr) {
          wchar_t name[32] = {};
          GetClassNameW(child, name, 32);
          // An ID match alone is not enough: only edits and buttons count, so a control of another
          // class with the same number is passed over, and asking for a static control gives null.
          if (_wcsicmp(name, L"Edit") == 0 || _wcsicmp(name, L"Button") == 0) {
            // The immediate parent is kept, since SendDlgItemMessageW and GetDlgItem find a
            // control only from the window that directly holds it.
            s->found = GetParent(child);
            return FALSE;
          }
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Null means that no match exists yet, which lets callers poll this while a page is still being
  // created.
  return search.found;
}

// Counts the tabs of a property sheet embedded as a direct child of `window`. Child dialogs that
// return no tab control are skipped; -1 means that none did, so a caller waiting for a positive
// count or an exact one keeps waiting.
int tab_count(HWND window) {
  HWND sheet = FindWindowExW(window, nullptr, WC_DIALOG, nullptr);
  for (; sheet != nullptr; sheet = FindWindowExW(window, sheet, WC_DIALOG, nullptr))
    if (HWND tabs = PropSheet_GetTabControl(sheet)) return static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  return -1;
}

// A driver for the password dialog 104: its prompt kept, `password`
// typed, its picture taken, OK pressed.
std::function<bool()> password_typist(const wchar_t* password, const char* picture, std::wstring& prompt,
                                      bool& pictured) {
  // The strings are held as pointers and the two results as references, so they must outlive the
  // driver. Callers declare the results before the driver and read them after finish().
  return [password, picture, &prompt, &pictured] {
    HWND window = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
    if (!window) return false;
    prompt = control_text(window, PASSWORD_PROMPT);
    // Sent rather than posted, so the password is in the edit before the picture is taken and
    // before OK is pressed.
    SendDlgItemMessageW(window, PASSWORD_EDIT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
    pictured = winui_test::screenshot(window, picture);
    winui_test::post_click(window, IDOK);
    return true;
  };
}

// Gives the same result on each call and writes to neither out parameter, so the dialog that waits
// for a carrier stays open until it is cancelled.
cr_result no_carrier(cr_handle, void*, int*) { return 30; }
// Gives the state a non-null cr_init without loading the core. The tests use its presence to get
// the two-component page and choice; `context` must point to a handle, because it is written
// first.
cr_result fake_init(int, const char*, const char*, const char*, char*, int*, int*, cr_handle* context) {
  *context = 0;
  return 29;
}

class FerrowWindows : public ::testing::Test {
 protected:
  // Declared before the registry, which is built from this folder's path; members are destroyed in
  // reverse order, so the folder also outlives it.
  testing_support::TestFolder folder_{"ferrow-wine"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  // Held by pointer so that a test can swap in a fresh state between passes.
  std::unique_ptr<keygen::FerrowState> state_ = std::make_unique<keygen::FerrowState>();
};

// The identifier is composed while the fields are filled: Иванов, Петр and Сергеевич give
// "ИвановПС", and главный бухгалтер is shortened to "ГлБухгалтер" after a space. The same text
// must be on the page and, after saving, in the state.
TEST_F(FerrowWindows, TheIdentifierDialogComposesAndSaves) {
  std::wstring composed, refused_title;
  bool pictured = false;
  // The driver has to exist before the modal call below, which holds this thread until the dialog
  // closes. What the lambda writes is read only after finish().
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Мастер генерации идентификатора");
    if (!window) return false;
    HWND page = nullptr;
    // The dialog can be found before its page exists, so the page is polled for and kept by the
    // assignment inside the condition.
    if (!winui_test::wait_until([&] { return (page = page_with(window, PAGE3_FAMILY)) != nullptr; })) return false;
    // These texts are sent, not posted: each call returns after the edit has handled it, so the
    // identifier read afterwards reflects the filled fields.
    SendDlgItemMessageW(page, PAGE3_FAMILY, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Иванов"));
    SendDlgItemMessageW(page, PAGE3_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Петр"));
    SendDlgItemMessageW(page, PAGE3_PATRONYMIC, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Сергеевич"));
    SendDlgItemMessageW(page, PAGE3_POSITION, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"главный бухгалтер"));
    SendDlgItemMessageW(page, PAGE3_CODE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"42"));
    SendDlgItemMessageW(page, PAGE3_SERIAL, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
    composed = control_text(page, PAGE3_IDENTIFIER);
    // Records whether the OK button is visible, as text so that a failure reads clearly. OK stays
    // hidden in this dialog, and IDENTIFIER_SAVE is what ends it with success.
    refused_title = IsWindowVisible(GetDlgItem(window, IDOK)) ? L"OK shown" : L"OK hidden";
    pictured = winui_test::screenshot(window, "ferrow-identifier");
    winui_test::post_click(window, IDENTIFIER_SAVE);
    return true;
  });
  EXPECT_TRUE(keygen_windows::run_identifier_dialog(*state_));
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(composed, L"00420000sИвановПС ГлБухгалтер");
  EXPECT_EQ(refused_title, L"OK hidden");
  EXPECT_EQ(state_->wizard.identifier, L"00420000sИвановПС ГлБухгалтер");
  EXPECT_TRUE(pictured);
}

TEST_F(FerrowWindows, ThePasswordDialogHandsOnItsPassword) {
  // Mode 1 goes with the prompt about pressing the tablet, checked below; the carrier wait test
  // sets mode 2 and expects a prompt about inserting a carrier.
  state_->carrier_mode = 1;
  keygen::CEnterPassw behaviour(*state_, keygen::CEnterPassw::carrier_mode);
  winui::BehaviourDialog dialog(FERROW_ENTER_PASSWORD, behaviour);
  std::wstring prompt;
  bool pictured = false;
  DialogDriver driver(password_typist(L"abc123", "ferrow-password", prompt, pictured));
  EXPECT_EQ(dialog.run_modal(), IDOK);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Введите пароль для Главного Ключа, прижмите таблетку:");
  EXPECT_EQ(state_->carrier_password.text(), "abc123");
  EXPECT_TRUE(pictured);
}

TEST_F(FerrowWindows, TheNewPasswordIsShownAndAnotherAsked) {
  // Both buttons close the dialog with IDOK, so the modal result cannot tell them apart; another()
  // is what tells the caller that a different password was asked for.
  for (const int button : {IDOK, NEW_PASSWORD_ANOTHER}) {
    keygen::CNewPassw behaviour("k7Qm2x");
    winui::BehaviourDialog dialog(FERROW_NEW_PASSWORD, behaviour);
    std::wstring shown;
    // One picture serves both passes: in the IDOK pass this starts false and the picture is taken,
    // in the second it starts true and the picture is skipped.
    bool pictured = button != IDOK;
    DialogDriver driver([&] {
      HWND window = winui_test::wait_for_dialog(L"Запомните пароль");
      if (!window) return false;
      shown = control_text(window, NEW_PASSWORD_TEXT);
      if (!pictured) pictured = winui_test::screenshot(window, "ferrow-new-password");
      winui_test::post_click(window, button);
      return true;
    });
    EXPECT_EQ(dialog.run_modal(), IDOK);
    EXPECT_TRUE(driver.finish());
    EXPECT_EQ(shown, L"k7Qm2x");
    EXPECT_EQ(behaviour.another(), button == NEW_PASSWORD_ANOTHER);
    EXPECT_TRUE(pictured);
  }
}

TEST_F(FerrowWindows, TheMainKeysCarrierWaitShowsItsPromptUntilCancel) {
  state_->carrier_mode = 2;
  // The wait asks for the carrier's number through this table entry, so replacing it keeps the
  // test independent of a real device.
  state_->core.cr_get_tm_number = no_carrier;
  keygen::CAttachKeyCarrier behaviour(*state_);
  winui::BehaviourDialog dialog(KEYGEN_ATTACH_TM, behaviour);
  std::wstring prompt;
  bool pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Приложите таблетку");
    if (!window) return false;
    prompt = control_text(window, SHARED_TM_PROMPT);
    pictured = winui_test::screenshot(window, "ferrow-attach-key-carrier");
    winui_test::post_click(window, IDCANCEL);
    return true;
  });
  // Only the posted Cancel can bring this result, because the replaced carrier call does not
  // report a carrier.
  EXPECT_EQ(dialog.run_modal(), IDCANCEL);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Вставьте Fobrix с Главным ключом");
  EXPECT_TRUE(pictured);
}

TEST_F(FerrowWindows, TheTabSheetHasTheTwoComponentPageOnlyWithTheCurrentInit) {
  for (bool current : {true, false}) {
    SCOPED_TRACE(current);
    // A new state for each pass; otherwise the cr_init set in the first pass would remain in the
    // second and the one-page case would not be tested.
    state_ = std::make_unique<keygen::FerrowState>();
    state_->settings.last_dir = "c:\\quillmark\\";
    // The presence of cr_init decides the page count: with it the sheet has 2 tabs, without it 1.
    if (current) state_->core.cr_init = fake_init;
    int tabs = 0;
    std::wstring folder;
    bool buttons_hidden = false, pictured = false;
    DialogDriver driver([&] {
      HWND window = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
      if (!window) return false;
      // The result is not checked: if no tab appears in time, the count read next is 0 or -1 and
      // the comparison below fails.
      winui_test::wait_until([&] { return tab_count(window) > 0; });
      tabs = tab_count(window);
      buttons_hidden = !IsWindowVisible(GetDlgItem(window, IDOK)) && !IsWindowVisible(GetDlgItem(window, IDCANCEL));
      if (HWND page = page_with(window, PAGE_FOLDER)) folder = control_text(page, PAGE_FOLDER);
      pictured = winui_test::screenshot(window, current ? "ferrow-sheet" : "ferrow-sheet-one-page");
      // The frame's own OK and Cancel are hidden, so the command is posted straight to the window
      // instead of clicking a button.
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    keygen_windows::run_my_sheet(*state_);
    EXPECT_TRUE(driver.finish());
    EXPECT_EQ(tabs, current ? 2 : 1);
    EXPECT_TRUE(buttons_hidden);
    EXPECT_EQ(folder, L"c:\\quillmark\\");
    EXPECT_TRUE(pictured);
  }
}

TEST_F(FerrowWindows, TheWizardLeadsToPage3AndCancelEndsIt) {
  // Stored before the wizard runs, because page 3 takes its first values from the registry.
  // "abcdef" appears in upper case in the identifier, and the space before the absent position
  // remains at its end: "ABCDEF00sЛи ".
  registry_.user("str_FAMILY", testing_support::text_value("Ли"));
  registry_.user("str_KOD_ORGAN", testing_support::text_value("abcdef"));
  std::wstring identifier;
  bool pictured = false;
  DialogDriver driver([&] {
    // A wizard shows its page's title as its caption.
    HWND sheet = winui_test::wait_for_dialog(L"Вас приветствует мастер генерации ключей ЭП");
    if (!sheet) return false;
    // The current page is asked for again at each poll, since its window changes when the wizard
    // moves.
    auto page_has = [&](int control) { return GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), control) != nullptr; };
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    // WIZARD_ONE_COMPONENT is on page 2, so finding it shows that the posted Next has taken
    // effect.
    if (!winui_test::wait_until([&] { return page_has(WIZARD_ONE_COMPONENT); })) return false;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    if (!winui_test::wait_until([&] { return page_has(PAGE3_IDENTIFIER); })) return false;
    identifier = control_text(PropSheet_GetCurrentPageHwnd(sheet), PAGE3_IDENTIFIER);
    pictured = winui_test::screenshot(sheet, "ferrow-wizard-page3");
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return true;
  });
  EXPECT_FALSE(keygen_windows::run_wizard(*state_));
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(identifier, L"ABCDEF00sЛи ");
  // Cancel leaves no result.
  EXPECT_EQ(state_->wizard.kind, 0);
  EXPECT_TRUE(pictured);
}

// What the driver saw on one page of the wizard.
struct SeenPage {
  std::wstring caption;
  // Stays empty for pages 1 and 2, whose expected headers are empty.
  std::wstring header;
};

// The whole wizard by posted messages: one-component to page 5, back to
// page 2, two-component through pages 6-8 to Finish, a picture of each page.
TEST_F(FerrowWindows, TheWizardWalksBothBranchesToFinish) {
  registry_.user("pathSetupDll", testing_support::text_value(utf8(platform::program_directory()) + "x"));
  registry_.user("intGkuzDevice", testing_support::number_value(1));
  registry_.user("intSignSKeyDevice", testing_support::number_value(1));
  registry_.user("intWizardSecretKeyTM", testing_support::number_value(0));
  state_->core.cr_init = fake_init;
  keygen::WizardSteps steps = keygen::default_wizard_steps();
  // Fixes the drive types whatever the machine has: A: is removable and the other letters are
  // fixed. Page 4 must therefore show "A:\sign_AB12ZZ03.key".
  steps.drive_type = [](wchar_t letter) {
    return letter == L'A' ? platform::DriveType::removable : platform::DriveType::fixed;
  };
  std::vector<int> exits;
  // Requests to exit are collected instead of ending the test process, so the test can check that
  // the walk made none.
  steps.exit_program = [&](int code) { exits.push_back(code); };
  std::map<int, SeenPage> seen;
  std::vector<std::string> unpictured;
  std::wstring description, drives;
  bool two_component_enabled = false;
  DialogDriver driver([&] {
    HWND sheet = winui_test::wait_for_dialog(L"Вас приветствует мастер генерации ключей ЭП");
    if (!sheet) return false;
    auto current = [&] { return PropSheet_GetCurrentPageHwnd(sheet); };
    // Waits until the current page holds `control`, then records the page under `number`. Pages 4
    // and 7 are awaited by the same control, and so are 5 and 8; this works because the walk never
    // waits for one of a pair while standing on the other.
    auto on_page = [&](int number, int control) {
      if (!winui_test::wait_until([&] { return GetDlgItem(current(), control) != nullptr; })) return false;
      // The page's own picture once its texts are in place.
      Sleep(200);
      wchar_t caption[256] = {};
      GetWindowTextW(sheet, caption, 256);
      seen[number] = {caption, control_text(current(), WIZARD_HEADER)};
      const std::string name = "ferrow-wizard-page" + std::to_string(number);
      // A failed picture does not stop the walk; its name is kept and reported at the end.
      if (!winui_test::screenshot(sheet, name)) unpictured.push_back(name);
      return true;
    };
    auto press = [&](int button) { PostMessageW(sheet, PSM_PRESSBUTTON, button, 0); };
    // Posted, so the driver does not wait for the click's handling; a following press is queued
    // after it and is handled with the new choice in place.
    auto click = [&](int control) { PostMessageW(GetDlgItem(current(), control), BM_CLICK, 0, 0); };
    if (!on_page(1, WIZARD_PICTURE)) return false;
    press(PSBTN_NEXT);
    if (!on_page(2, WIZARD_ONE_COMPONENT)) return false;
    two_component_enabled = IsWindowEnabled(GetDlgItem(current(), WIZARD_TWO_COMPONENT)) != FALSE;
    click(WIZARD_ONE_COMPONENT);
    press(PSBTN_NEXT);
    if (!on_page(3, PAGE3_IDENTIFIER)) return false;
    // Overwrites the composed identifier by hand. Its first eight characters, AB12ZZ03, return in
    // the key file's name, and the whole text in the headers of pages 4 to 8.
    SendDlgItemMessageW(current(), PAGE3_IDENTIFIER, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"AB12ZZ03sЛи"));
    press(PSBTN_NEXT);
    if (!on_page(4, WIZARD_LOCATION_TOKEN_RESERVE)) return false;
    drives = control_text(current(), WIZARD_DRIVES);
    press(PSBTN_NEXT);
    if (!on_page(5, WIZARD_OUTPUT_REQUEST)) return false;
    // Three steps back from page 5 pass 4 and 3 and end on page 2. They can be posted in a row
    // because the sheet handles them in order; the wait below is for a control of page 2.
    for (int i = 0; i < 3; ++i) press(PSBTN_BACK);
    if (!winui_test::wait_until([&] { return GetDlgItem(current(), WIZARD_ACTIVATE) != nullptr; })) return false;
    click(WIZARD_TWO_COMPONENT);
    press(PSBTN_NEXT);
    // Page 3 is awaited without on_page, so the record of the first visit is kept. The identifier
    // is not typed again: the two-component headers show that the earlier text survived going
    // back.
    if (!winui_test::wait_until([&] { return GetDlgItem(current(), PAGE3_IDENTIFIER) != nullptr; })) return false;
    press(PSBTN_NEXT);
    // The same Next on page 3 led to page 4 before; with two components chosen it leads to page 6.
    if (!on_page(6, WIZARD_MAIN_KEY_TEXT)) return false;
    description = control_text(current(), WIZARD_MAIN_KEY_TEXT);
    press(PSBTN_NEXT);
    if (!on_page(7, WIZARD_LOCATION_TOKEN_RESERVE)) return false;
    // Picks the tablet without the reserve area, which the state must show as carrier_mode 1 and
    // reserve_area false.
    click(WIZARD_LOCATION_TABLET);
    press(PSBTN_NEXT);
    if (!on_page(8, WIZARD_OUTPUT_REQUEST)) return false;
    click(WIZARD_OUTPUT_REQUEST);
    press(PSBTN_FINISH);
    return true;
  });
  EXPECT_TRUE(keygen_windows::run_wizard(*state_, steps));
  EXPECT_TRUE(driver.finish());
  EXPECT_TRUE(unpictured.empty());
  EXPECT_TRUE(two_component_enabled);
  const wchar_t one[] = L"Создание однокомпонентного ключа ЭП с идентификатором\n\"AB12ZZ03sЛи\"";
  const wchar_t two[] = L"Создание двухкомпонентного ключа ЭП с идентификатором\n\"AB12ZZ03sЛи\"";
  // The steps in the captions are not the page numbers: pages 4 and 6 are both step 3 of their
  // branches, and the two branches differ in the caption's wording.
  const std::map<int, SeenPage> expected = {
      {1, {L"Вас приветствует мастер генерации ключей ЭП", L""}},
      {2, {L"Генерация ключей ЭП - шаг 1", L""}},
      {3, {L"Генерация ключей ЭП - шаг 2", L"Введите исходные данные для создания ключа ЭП"}},
      {4, {L"Генерация ключей ЭП - шаг 3", one}},
      {5, {L"Генерация ключей ЭП - шаг 4", one}},
      {6, {L"Генерация ключей - шаг 3", two}},
      {7, {L"Генерация ключей - шаг 4", two}},
      {8, {L"Генерация ключей - шаг 5", two}},
  };
  for (const auto& [number, page] : expected) {
    // A page that was not reached gets an empty entry here, so it shows up as a caption mismatch
    // with its number instead of stopping the test.
    EXPECT_EQ(seen[number].caption, page.caption) << number;
    EXPECT_EQ(seen[number].header, page.header) << number;
  }
  EXPECT_EQ(drives, L"A:\\sign_AB12ZZ03.key");
  EXPECT_EQ(description, std::wstring(keygen::main_key_description_start) +
                             L"Главный ключ и узлы замены будут прочитаны из TM-идентификатора");
  EXPECT_TRUE(exits.empty());
  // Finish leaves 2 for the two-component key, where a cancelled wizard leaves 0.
  EXPECT_EQ(state_->wizard.kind, 2);
  EXPECT_EQ(state_->wizard.identifier, L"AB12ZZ03sЛи");
  EXPECT_EQ(state_->wizard.carrier_mode, 1);
  EXPECT_FALSE(state_->wizard.reserve_area);
  EXPECT_TRUE(state_->wizard.location_decided);  // page 4 was passed on the way
  EXPECT_EQ(state_->wizard.output_kind, 2);
  EXPECT_EQ(state_->wizard.master_key_path, platform::program_directory() + L"mask.key");
}

// The master key made through a second load of the core: the main key's
// files ask for their password in the program's own dialog; the record is
// written, the first load's table given back.
TEST_F(FerrowWindows, TheMasterKeyIsMadeWithTheMainKeysPassword) {
  const std::filesystem::path data = ZARN_TEST_DATA_DIR;
  // The password-protected file is copied under the plain name, so reading the main key brings up
  // the password dialog that the driver answers with "secret".
  std::filesystem::copy_file(data / "gk_protected.db3", folder_ / "gk.db3");
  std::filesystem::copy_file(data / "uz.db3", folder_ / "uz.db3");
  const std::string library = utf8(platform::program_directory() + L"zarn_viz64.dll");
  // An assertion that stops the test, because the steps below call through this table.
  ASSERT_EQ(keygen::BindCoreForKeyGeneration(nullptr, library, state_->core), 0);
  // A copy taken before the second load, to compare with the table that the state holds
  // afterwards.
  const binding::CoreTable first = state_->core;
  keygen_windows::install_window_operations(*state_);
  // Set after the window operations are installed, so that the installation cannot replace this
  // choice.
  state_->operations.init_prnd_key = keygen::init_prnd_key_in_boxes;
  testing_support::EnvironmentScope environment;
  std::wstring events;
  // Builds 80 entries whose first number cycles from 65 to 90 and whose second grows by uneven
  // steps: 0, 1007, 2028, 3063, so the gaps are 1007, 1021 and 1035.
  for (int i = 0; i < 80; ++i)
    events += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
  environment.set("ZARN_RANDOM_SCRIPT", events);
  environment.set("ZARN_MESSAGE_BOX_LOG", (folder_ / "boxes.txt").wstring());
  keygen::MasterKeyPlace request;
  request.library_path = library;
  request.main_key_path = (folder_ / "gk.db3").wstring();
  request.sbox_path = (folder_ / "uz.db3").wstring();
  // The "keys" folder is not created by the test, so the key's creation has to make it before
  // writing.
  request.master_key_path = (folder_ / "keys" / "mask.key").wstring();
  std::wstring prompt;
  bool pictured = false;
  DialogDriver driver(password_typist(L"secret", "ferrow-master-key-password", prompt, pictured));
  testing_support::FakeDialogView page;
  // Does not return until the password dialog has been answered, which is why the driver is
  // already in place.
  keygen::CreateMasterKey(*state_, page, request);
  EXPECT_TRUE(driver.finish());
  EXPECT_TRUE(pictured);
  EXPECT_EQ(prompt, L"Введите пароль для Главного Ключа, вставьте Fobrix:");
  // Guards the back() call below, which needs at least one recorded box. The last box must be the
  // one that reports success.
  ASSERT_FALSE(page.boxes.empty());
  EXPECT_EQ(page.boxes.back().text, L"Мастер ключ сгенерирован успешно");
  // This also proves that the file exists, since file_size throws when it does not.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "keys" / "mask.key"), 108u);
  EXPECT_EQ(state_->core.cr_init, first.cr_init);
  // The first load still serves.
  int flags = 0;
  cr_handle context = 0;
  EXPECT_EQ(state_->core.cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  state_->core.cr_uninit(context);
}

// The program itself, started as a user starts it.
class FerrowProgram : public FerrowWindows {
 protected:
  void set_required(const std::wstring& library) { ferrow_test::set_required(registry_, library); }
  static PROCESS_INFORMATION start() {
    // A helper that returns a value cannot use the ASSERT macros, so a failed start is recorded
    // and the caller goes on with a zeroed structure.
    const PROCESS_INFORMATION process = ferrow_test::start_ferrow();
    EXPECT_NE(process.hProcess, nullptr);
    return process;
  }
  // Whether the wizard's current page came to hold the control.
  static bool page_has(HWND wizard, int control) {
    return winui_test::wait_until(
        [&] { return GetDlgItem(PropSheet_GetCurrentPageHwnd(wizard), control) != nullptr; });
  }
  // From page 1 through page 3 with the identifier typed; Next pressed there.
  static bool past_page3(HWND wizard, const wchar_t* identifier) {
    PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    if (!page_has(wizard, WIZARD_ACTIVATE)) return false;
    // Nothing is clicked on page 2, so the stored intWizardKeyType decides the branch: 0 leads on
    // to page 4 and 1 to page 6.
    PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    if (!page_has(wizard, PAGE3_IDENTIFIER)) return false;
    // The edit belongs to another process; Windows copies the text of WM_SETTEXT across, so a
    // pointer into this process works here.
    SendDlgItemMessageW(PropSheet_GetCurrentPageHwnd(wizard), PAGE3_IDENTIFIER, WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(identifier));
    // Returns as soon as Next is posted. The caller must wait for whatever comes next, a page or a
    // message box.
    PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    return true;
  }
  // Waits for the program's end; its exit code (1 when it did not end).
  static DWORD exit_code(PROCESS_INFORMATION process) {
    // The structure comes by value, so only this copy is cleared once the handles are closed. The
    // caller's copy then holds closed handles and must not be used again.
    const long code = ferrow_test::finish_ferrow(process);
    // -1 for a process that did not end becomes 1, and so does an exit code with its top bit set,
    // such as that of a crash; neither can pass for 0.
    return code < 0 ? 1 : static_cast<DWORD>(code);
  }
  static HWND window_of(DWORD process_id, const wchar_t* caption) { return ferrow_test::window_of(process_id, caption); }
};

TEST_F(FerrowProgram, OpensTheWizard) {
  set_required(platform::program_directory() + L"x");
  const PROCESS_INFORMATION process = start();
  HWND wizard = window_of(process.dwProcessId, L"Вас приветствует мастер генерации ключей ЭП");
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(winui_test::screenshot(wizard, "ferrow-program-wizard"));
  PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  EXPECT_EQ(exit_code(process), 0u);
}

// Page 6 with the main key's files missing from their drive: both files'
// messages, the retry question, and Cancel ends the program with code 0
// before anything is written.
TEST_F(FerrowProgram, Page6sCancelEndsTheProgramWithCode0) {
  set_required(platform::program_directory() + L"x");
  registry_.user("intWizardKeyType", testing_support::number_value(1));
  // Written after set_required, which stored "a:\gk.db3" under the same name, and before the
  // start, so the program sees the missing folder.
  registry_.user("fileName_gk.db3", testing_support::text_value("a:\\нет\\gk.db3"));
  registry_.user("fileName_uz.db3", testing_support::text_value("a:\\нет\\uz.db3"));
  const PROCESS_INFORMATION process = start();
  HWND wizard = window_of(process.dwProcessId, L"Вас приветствует мастер генерации ключей ЭП");
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(past_page3(wizard, L"AB12ZZ03sЛи"));
  std::vector<std::wstring> messages;
  for (int i = 0; i < 2; ++i) {
    HWND box = window_of(process.dwProcessId, L"Ошибка доступа к файлу");
    ASSERT_NE(box, nullptr);
    // A standard message box gives its text the control ID 0xFFFF, so this reads the message
    // itself.
    messages.push_back(control_text(box, 0xFFFF));
    if (i == 0) EXPECT_TRUE(winui_test::screenshot(box, "ferrow-wizard-page6-file-missing"));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Both boxes have the same caption. Without waiting for the first to go, the next search could
    // find it again and record its text twice.
    winui_test::wait_until([&] { return !IsWindow(box); });
  }
  HWND question = window_of(process.dwProcessId, L"Повторить чтение");
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(winui_test::screenshot(question, "ferrow-wizard-page6-retry"));
  EXPECT_EQ(control_text(question, 0xFFFF), L"Вставьте флешку с главным ключом и повторите чтение");
  PostMessageW(question, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(exit_code(process), 0u);
  ASSERT_EQ(messages.size(), 2u);
  // The order matters too: the main key's file is reported first and the replacement nodes' file
  // second.
  EXPECT_NE(messages[0].find(L"a:\\нет\\gk.db3"), std::wstring::npos);
  EXPECT_NE(messages[1].find(L"a:\\нет\\uz.db3"), std::wstring::npos);
  // Nothing was written: the wizard's master-key path is not stored.
  std::wstring stored;
  EXPECT_FALSE(platform::registry_read_string(platform::RegistryRoot::current_user, L"SOFTWARE\\Korvane\\Quillmark60",
                                              L"pathWizardMaskKey", stored, platform::RegistryView::registry32));
}

// The whole road of a one-component key: the wizard by posted messages to
// a file key on the removable A: with a certificate request; the sheet's
// page starts the generation at once, the new key's password is shown,
// and the program ends. Boxes are scripted; the generator's input too.
TEST_F(FerrowProgram, TheWizardMakesAFileKeyWithARequest) {
  set_required(platform::program_directory() + L"x");
  registry_.user("filePKeyShablon", testing_support::text_value(ZARN_SHIPPED_TEMPLATE));
  registry_.user("intWizardKeyType", testing_support::number_value(0));
  registry_.user("intWizardSecretKeyTM", testing_support::number_value(0));
  // The stored 2 selects the certificate request in advance, so page 5 needs only Finish.
  registry_.user("flagWizardGenerateCertificate", testing_support::number_value(2));
  // The request and the document are expected in this folder; the value ends with a backslash.
  registry_.user("pathLastDirectoryForPKey", testing_support::text_value(utf8(folder_.wide()) + "\\"));
  registry_.user("str_FAMILY", testing_support::text_value("Ли"));
  registry_.user("str_NAME", testing_support::text_value("Ян"));
  const std::wstring key_file = L"A:\\sign_AB12WZ03.key";
  // Removes a key left by an earlier run, so that finding the file afterwards shows that this run
  // made it.
  DeleteFileW(key_file.c_str());
  testing_support::EnvironmentScope environment;
  environment.set("ZARN_MESSAGE_BOX_LOG", (folder_ / "boxes.txt").wstring());
  environment.set("ZARN_MESSAGE_BOX_ANSWERS", L"n");
  std::wstring input;
  for (int i = 0; i < 80; ++i) input += L"key " + std::to_wstring(48 + i % 10) + L" " + std::to_wstring(900 * i) + L";";
  // Set before the start, because the program inherits its environment from this process at
  // creation.
  environment.set("ZARN_RANDOM_SCRIPT", input);
  const PROCESS_INFORMATION process = start();
  HWND wizard = window_of(process.dwProcessId, L"Вас приветствует мастер генерации ключей ЭП");
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(past_page3(wizard, L"AB12WZ03sЛи"));
  // past_page3 only posts the last Next, so page 4 has to be awaited before the next press.
  ASSERT_TRUE(page_has(wizard, WIZARD_DRIVES));
  PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  ASSERT_TRUE(page_has(wizard, WIZARD_OUTPUT_REQUEST));
  PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  HWND password = window_of(process.dwProcessId, L"Запомните пароль");
  ASSERT_NE(password, nullptr);
  // The password differs from run to run, so only its length, 6, is checked. It must be read
  // before OK closes the window.
  const std::wstring shown = control_text(password, NEW_PASSWORD_TEXT);
  EXPECT_TRUE(winui_test::screenshot(password, "ferrow-wizard-file-key-password"));
  PostMessageW(password, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(exit_code(process), 0u);
  // Read only after the program has ended, when the log is complete.
  std::ifstream in(folder_ / "boxes.txt", std::ios::binary);
  const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shown.size(), 6u);
  // A log entry has tabs around the box's kind, so this text would appear only if an error box had
  // been shown; the log is printed on failure.
  EXPECT_EQ(boxes.find("\terror\t"), std::string::npos) << boxes;
  // The drive list's entry for the removable A:.
  EXPECT_TRUE(std::filesystem::exists(key_file));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "AB12WZ03.req")) << boxes;
  EXPECT_TRUE(std::filesystem::exists(folder_ / "AB12WZ03.rtf")) << boxes;
  // The key lies on A:, outside the test's folder, so it is removed by name.
  DeleteFileW(key_file.c_str());
}

TEST_F(FerrowProgram, OpensTheSheetWithoutTheWizard) {
  set_required(platform::program_directory() + L"x");
  // The value 0 makes the program open the tab sheet in place of the wizard.
  registry_.user("flagUseWizardForFerrow", testing_support::number_value(0));
  const PROCESS_INFORMATION process = start();
  HWND sheet = window_of(process.dwProcessId, L"Quillmark 5.7.5");
  ASSERT_NE(sheet, nullptr);
  // Two tabs are the count that the sheet has when cr_init is present in the core's table.
  EXPECT_TRUE(winui_test::wait_until([&] { return tab_count(sheet) == 2; }));
  EXPECT_TRUE(winui_test::screenshot(sheet, "ferrow-program-sheet"));
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  // Only the end of the process is checked here, not its exit code, so the handles are closed
  // directly.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

TEST_F(FerrowProgram, TheBindersMessageEndsItWithoutAWindow) {
  // The tests that reach a window use the program's folder with the same file name; here the
  // folder holds no core library, so the binding fails and the message names this path.
  const std::wstring library = folder_.wide() + L"\\x";
  set_required(library);
  const std::filesystem::path log = folder_ / "boxes.txt";
  testing_support::EnvironmentScope environment;
  environment.set("ZARN_MESSAGE_BOX_LOG", log.wstring());
  environment.set("ZARN_MESSAGE_BOX_ANSWERS", L"");
  const PROCESS_INFORMATION process = start();
  // Nothing is posted to the program: it has to end by itself within 30 seconds.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(log, std::ios::binary);
  const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole log is compared, so exactly one box may have been shown. Line breaks inside the
  // message are logged as a backslash and n, and a real newline ends the entry.
  EXPECT_EQ(boxes, "Ошибка\terror\tНе могу найти библиотеку zarn_adm.dll\\n" + utf8(library) +
                       "\\nПроверьте параметры в реестре\n");
}

}  // namespace
