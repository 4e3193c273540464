// The key generation program's windows under Wine: dialogs from the
// program's resources driven by posted messages, their texts read back and
// a picture of each in build/test-artifacts/; and Ferrow.exe itself, which
// opens the wizard, or ends without a window after the binder's message.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "apps/keygen/carrier_dialogs.h"
#include "apps/keygen/new_password_dialog.h"
#include "apps/keygen/windows/ferrow_windows.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/settings_registry.h"
#include "winui/behaviour_dialog.h"
#include "winui/tests/dialog_driver.h"

namespace {

using winui_test::control_text;
using winui_test::DialogDriver;

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// The child window (a page) that holds `control`.
HWND page_with(HWND dialog, int control) {
  struct Search {
    int control;
    HWND found;
  } search{control, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(child) == s->control && GetParent(child) != nullptr) {
          wchar_t name[32] = {};
          GetClassNameW(child, name, 32);
          if (_wcsicmp(name, L"Edit") == 0 || _wcsicmp(name, L"Button") == 0) {
            s->found = GetParent(child);
            return FALSE;
          }
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int tab_count(HWND window) {
  HWND sheet = FindWindowExW(window, nullptr, WC_DIALOG, nullptr);
  for (; sheet != nullptr; sheet = FindWindowExW(window, sheet, WC_DIALOG, nullptr))
    if (HWND tabs = PropSheet_GetTabControl(sheet)) return static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  return -1;
}

cr_result no_carrier(cr_handle, void*, int*) { return 30; }
cr_result fake_init(int, const char*, const char*, const char*, char*, int*, int*, cr_handle* context) {
  *context = 0;
  return 29;
}

class FerrowWindows : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"ferrow-wine"};
  testing_support::SettingsRegistry registry_{folder_.path()};
  std::unique_ptr<keygen::FerrowState> state_ = std::make_unique<keygen::FerrowState>();
};

TEST_F(FerrowWindows, TheIdentifierDialogComposesAndSaves) {
  std::wstring composed, refused_title;
  bool pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Мастер генерации идентификатора");
    if (!window) return false;
    HWND page = nullptr;
    if (!winui_test::wait_until([&] { return (page = page_with(window, PAGE3_FAMILY)) != nullptr; })) return false;
    SendDlgItemMessageW(page, PAGE3_FAMILY, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Иванов"));
    SendDlgItemMessageW(page, PAGE3_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Петр"));
    SendDlgItemMessageW(page, PAGE3_PATRONYMIC, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Сергеевич"));
    SendDlgItemMessageW(page, PAGE3_POSITION, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"главный бухгалтер"));
    SendDlgItemMessageW(page, PAGE3_CODE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"42"));
    SendDlgItemMessageW(page, PAGE3_SERIAL, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
    composed = control_text(page, PAGE3_IDENTIFIER);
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
  state_->carrier_mode = 1;
  keygen::CEnterPassw behaviour(*state_, keygen::CEnterPassw::carrier_mode);
  winui::BehaviourDialog dialog(FERROW_ENTER_PASSWORD, behaviour);
  std::wstring prompt;
  bool pictured = false;
  DialogDriver driver([&] {
    HWND window = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
    if (!window) return false;
    prompt = control_text(window, PASSWORD_PROMPT);
    SendDlgItemMessageW(window, PASSWORD_EDIT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc123"));
    pictured = winui_test::screenshot(window, "ferrow-password");
    winui_test::post_click(window, IDOK);
    return true;
  });
  EXPECT_EQ(dialog.run_modal(), IDOK);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Введите пароль для Главного Ключа, прижмите таблетку:");
  EXPECT_EQ(state_->carrier_password.text(), "abc123");
  EXPECT_TRUE(pictured);
}

TEST_F(FerrowWindows, TheNewPasswordIsShownAndAnotherAsked) {
  for (const int button : {IDOK, NEW_PASSWORD_ANOTHER}) {
    keygen::CNewPassw behaviour("k7Qm2x");
    winui::BehaviourDialog dialog(FERROW_NEW_PASSWORD, behaviour);
    std::wstring shown;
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
  EXPECT_EQ(dialog.run_modal(), IDCANCEL);
  EXPECT_TRUE(driver.finish());
  EXPECT_EQ(prompt, L"Вставьте Fobrix с Главным ключом");
  EXPECT_TRUE(pictured);
}

TEST_F(FerrowWindows, TheTabSheetHasTheTwoComponentPageOnlyWithTheCurrentInit) {
  for (bool current : {true, false}) {
    SCOPED_TRACE(current);
    state_ = std::make_unique<keygen::FerrowState>();
    state_->settings.last_dir = "c:\\quillmark\\";
    if (current) state_->core.cr_init = fake_init;
    int tabs = 0;
    std::wstring folder;
    bool buttons_hidden = false, pictured = false;
    DialogDriver driver([&] {
      HWND window = winui_test::wait_for_dialog(L"Quillmark 5.7.5");
      if (!window) return false;
      winui_test::wait_until([&] { return tab_count(window) > 0; });
      tabs = tab_count(window);
      buttons_hidden = !IsWindowVisible(GetDlgItem(window, IDOK)) && !IsWindowVisible(GetDlgItem(window, IDCANCEL));
      if (HWND page = page_with(window, PAGE_FOLDER)) folder = control_text(page, PAGE_FOLDER);
      pictured = winui_test::screenshot(window, current ? "ferrow-sheet" : "ferrow-sheet-one-page");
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
  registry_.user("str_FAMILY", testing_support::text_value("Ли"));
  registry_.user("str_KOD_ORGAN", testing_support::text_value("abcdef"));
  std::wstring identifier;
  bool pictured = false;
  DialogDriver driver([&] {
    // A wizard shows its page's title as its caption.
    HWND sheet = winui_test::wait_for_dialog(L"Вас приветствует мастер генерации ключей ЭП");
    if (!sheet) return false;
    auto page_has = [&](int control) { return GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), control) != nullptr; };
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    if (!winui_test::wait_until([&] { return page_has(1029); })) return false;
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
  EXPECT_EQ(state_->wizard.kind, 1);
  EXPECT_TRUE(pictured);
}

// The program itself, started as a user starts it.
class FerrowProgram : public FerrowWindows {
 protected:
  void set_required(const std::wstring& library) {
    registry_.user("pathSetupDll", testing_support::text_value(utf8(library)));
    registry_.user("fileName_gk.db3", testing_support::text_value("a:\\gk.db3"));
    registry_.user("fileName_uz.db3", testing_support::text_value("a:\\uz.db3"));
    registry_.user("fileSignSKey", testing_support::text_value("a:\\sign.key"));
    registry_.user("intSignSKeyDevice", testing_support::number_value(0));
    registry_.user("intGkuzDevice", testing_support::number_value(0));
    registry_.user("fileAdminPKBase", testing_support::text_value("c:\\base\\admin.dat"));
    registry_.user("filePKeyShablon", testing_support::text_value("c:\\quillmark\\shablon.rtf"));
    registry_.user("flagUseLog", testing_support::number_value(0));
  }
  PROCESS_INFORMATION start() {
    std::wstring command = L"\"" + platform::program_directory() + L"Ferrow.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    EXPECT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    return process;
  }
  static HWND window_of(DWORD process_id, const wchar_t* caption) {
    HWND found = nullptr;
    winui_test::wait_until([&] {
      for (HWND w = FindWindowW(nullptr, caption); w != nullptr; w = FindWindowExW(nullptr, w, nullptr, caption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == process_id && IsWindowVisible(w)) found = w;
      }
      return found != nullptr;
    }, 30000);
    return found;
  }
};

TEST_F(FerrowProgram, OpensTheWizard) {
  set_required(platform::program_directory() + L"x");
  const PROCESS_INFORMATION process = start();
  HWND wizard = window_of(process.dwProcessId, L"Вас приветствует мастер генерации ключей ЭП");
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(winui_test::screenshot(wizard, "ferrow-program-wizard"));
  PostMessageW(wizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

TEST_F(FerrowProgram, OpensTheSheetWithoutTheWizard) {
  set_required(platform::program_directory() + L"x");
  registry_.user("flagUseWizardForFerrow", testing_support::number_value(0));
  const PROCESS_INFORMATION process = start();
  HWND sheet = window_of(process.dwProcessId, L"Quillmark 5.7.5");
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(winui_test::wait_until([&] { return tab_count(sheet) == 2; }));
  EXPECT_TRUE(winui_test::screenshot(sheet, "ferrow-program-sheet"));
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

TEST_F(FerrowProgram, TheBindersMessageEndsItWithoutAWindow) {
  const std::wstring library = folder_.wide() + L"\\x";
  set_required(library);
  const std::filesystem::path log = folder_ / "boxes.txt";
  testing_support::EnvironmentScope environment;
  environment.set("ZARN_MESSAGE_BOX_LOG", log.wstring());
  environment.set("ZARN_MESSAGE_BOX_ANSWERS", L"");
  const PROCESS_INFORMATION process = start();
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(log, std::ios::binary);
  const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(boxes, "Ошибка\terror\tНе могу найти библиотеку zarn_adm.dll\\n" + utf8(library) +
                       "\\nПроверьте параметры в реестре\n");
}

}  // namespace
