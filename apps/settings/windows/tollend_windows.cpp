/*
 * Builds the main dialog with its embedded property sheet and supplies the modal dialogs that
 * behaviours request through TollendState. Each tab number becomes a PageShell that owns its
 * behaviour, and the main dialog owns the shells. Buttons of the main dialog are forwarded to the
 * active page as WM_COMMAND, while pages and the state's close callback reach the main dialog by
 * posting WM_COMMAND back. install_window_operations must run before a behaviour asks for a
 * dialog.
 */
#include "apps/settings/windows/tollend_windows.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/settings/checking_page.h"
#include "apps/settings/encryption_page.h"
#include "apps/settings/general_page.h"
#include "apps/settings/key_info_page.h"
#include "apps/settings/keygen_page.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/signing_page.h"
#include "apps/settings/tollend_tabs.h"
#include "apps/settings/windows/base_viewer_window.h"
#include "platform/codepage.h"
#include "platform/secure_wipe.h"
#include "winui/behaviour_dialog.h"
#include "winui/behaviour_page.h"
#include "winui/property_sheet.h"

namespace settings_windows {
namespace {

// Read at the moment a dialog opens, so a nested dialog is owned by the one that asked for it. It
// is null when the calling thread has no active window, and the dialog then has no owner.
HWND active_owner() { return GetActiveWindow(); }

// The slot lists "N 1" to "N 14" and the counters' ranges of each page.
struct PageForm {
  std::vector<int> slot_combos;
  std::vector<int> spins;
};

// Templates without slot lists or counters fall to the empty form, which makes both loops in
// on_init do nothing.
PageForm form_of(int template_id) {
  switch (template_id) {
    case TOLLEND_GENERAL:
      return {{GENERAL_STOP_LIST, GENERAL_STOP_CERTS}, {}};
    case TOLLEND_SIGNING:
      return {{SIGNING_CA_SLOT}, {SIGNING_COUNT_SPIN}};
    case TOLLEND_CHECKING:
      return {{}, {CHECKING_COUNT_SPIN}};
    case TOLLEND_ENCRYPTION:
      return {{}, {CRYPT_NUMBER_SPIN}};
    default:
      return {};
  }
}

// A page of the sheet over its behaviour: the lists and ranges of its
// resource, and its refresh when shown again.
class PageShell : public winui::BehaviourPage {
 public:
  // The base is initialised first, while the parameter still holds the behaviour. Moving the
  // pointer into page_ afterwards leaves the object at the same address, so the base's reference
  // stays good.
  PageShell(int template_id, std::unique_ptr<settings::SettingsPage> page)
      : BehaviourPage(template_id, *page), template_id_(template_id), page_(std::move(page)) {}

  // A page cannot end a modal dialog itself, so the result goes to the top-level window as a
  // command: end(IDCANCEL) arrives in MainDialog::on_command as control IDCANCEL with code 0 and
  // closes the program. Posting lets the page's current handler return first.
  void end(int result) override { PostMessageW(GetAncestor(handle(), GA_ROOT), WM_COMMAND, result, 0); }

 protected:
  bool on_init() override {
    // Lists and ranges are set before the base runs the behaviour's initialisation, so a slot or
    // counter value it selects there already exists. Entry index 0 is "N 1" and index 13 is "N
    // 14".
    const PageForm form = form_of(template_id_);
    for (int combo : form.slot_combos)
      for (int n = 1; n <= 14; ++n) add_item(combo, L"N " + std::to_wstring(n));
    for (int spin : form.spins) SendDlgItemMessageW(handle(), spin, UDM_SETRANGE32, 0, 99);
    return BehaviourPage::on_init();
  }
  void on_set_active() override { page_->on_activate(*this); }

 private:
  int template_id_;
  std::unique_ptr<settings::SettingsPage> page_;
};

// The page classes share no construction data but the state, so settings changed on one page are
// visible to the others through it.
std::unique_ptr<settings::SettingsPage> page_for(int template_id, settings::TollendState& state) {
  switch (template_id) {
    case TOLLEND_GENERAL:
      return std::make_unique<settings::COpisDlg>(state);
    case TOLLEND_SIGNING:
      return std::make_unique<settings::CTestSignDlg>(state);
    case TOLLEND_CHECKING:
      return std::make_unique<settings::CTollendDlg>(state);
    case TOLLEND_KEY_INFO:
      return std::make_unique<settings::CBaseOpenKeys>(state);
    case TOLLEND_ENCRYPTION:
      return std::make_unique<settings::CCryptoDlg>(state);
    case TOLLEND_KEYGEN:
    default:  // tollend_tabs names no other page
      return std::make_unique<settings::CFerrow>(state);
  }
}

// The main dialog: "Save" and the defaults go to the shown page only;
// "Exit" ends the program.
class MainDialog : public winui::Dialog {
 public:
  explicit MainDialog(settings::TollendState& state) : Dialog(TOLLEND_MAIN), state_(state) {}

 protected:
  bool on_init() override {
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // Captures the window handle rather than the dialog object, and posts, so a behaviour may call
    // it from inside its own handler.
    state_.close_program = [window = handle()] { PostMessageW(window, WM_COMMAND, IDCANCEL, 0); };
    std::vector<winui::PropertyPage*> pages;
    for (int tab : settings::tollend_tabs(state_)) {
      // The sheet receives plain pointers. Growth of shells_ moves only the owning pointers, never
      // the pages themselves.
      shells_.push_back(std::make_unique<PageShell>(tab, page_for(tab, state_)));
      pages.push_back(shells_.back().get());
    }
    // Without a sheet there is no handle to style, but the dialog still opens.
    if (!embedded_.create(handle(), MAIN_SHEET_PLACE, pages)) return true;
    // Lets Tab and the arrow keys enter the sheet's child controls; otherwise keyboard navigation
    // would treat the sheet as a single control.
    SetWindowLongPtrW(embedded_.handle(), GWL_EXSTYLE,
                      GetWindowLongPtrW(embedded_.handle(), GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    SetWindowLongPtrW(embedded_.handle(), GWL_STYLE, GetWindowLongPtrW(embedded_.handle(), GWL_STYLE) | WS_TABSTOP);
    // The tabs in one row, scrolled when they do not fit.
    if (HWND tabs = PropSheet_GetTabControl(embedded_.handle()))
      SetWindowLongPtrW(tabs, GWL_STYLE, GetWindowLongPtrW(tabs, GWL_STYLE) & ~static_cast<LONG_PTR>(TCS_MULTILINE));
    return true;
  }
  void on_command(int control, int code, HWND from) override {
    if (control == IDOK) {
      // Sent in the form of a click on an OK button, so the page handles it like a command from
      // one of its own controls.
      embedded_.send_to_active(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return;
    }
    if (control == MAIN_DEFAULTS) {
      // The button's own number is translated to the command number that the pages share.
      embedded_.send_to_active(WM_COMMAND, MAKEWPARAM(settings::command_defaults, BN_CLICKED), 0);
      return;
    }
    // Reached from the Exit button, from a page's end(IDCANCEL) and from close_program alike.
    if (control == IDCANCEL) {
      end(IDCANCEL);
      return;
    }
    Dialog::on_command(control, code, from);
  }

 private:
  settings::TollendState& state_;
  std::vector<std::unique_ptr<winui::PropertyPage>> shells_;
  // Declared after shells_ and therefore destroyed before it, so the sheet goes away while its
  // pages still exist.
  winui::EmbeddedSheet embedded_;
};

// The main key's password: the edit's text, wiped from the window as it
// is taken.
class PasswordDialog : public winui::Dialog {
 public:
  // Writes into the caller's string, and only on OK; cancelling leaves it as it was.
  explicit PasswordDialog(std::string& password) : Dialog(TOLLEND_PASSWORD), password_(password) {}

 protected:
  void on_command(int control, int code, HWND from) override {
    if (control == IDOK) {
      wchar_t text[128] = {};
      // The count includes the terminating null, so at most 127 characters are taken and longer
      // text is cut.
      GetDlgItemTextW(handle(), PASSWORD_EDIT, text, 128);
      password_ = platform::from_wide(text, platform::CodePage::cp1251);
      // Clears the wide copy before the stack frame is left; the converted text stays in the
      // caller's string.
      platform::secure_wipe(text, sizeof text);
      SetDlgItemTextW(handle(), PASSWORD_EDIT, L"");
    }
    // OK also continues to the base, after the edit has been emptied.
    Dialog::on_command(control, code, from);
  }

 private:
  std::string& password_;
};

}  // namespace

void install_window_operations(settings::TollendState& state) {
  state.run_dialog = [](int dialog, common::DialogBehaviour& behaviour) {
    winui::BehaviourDialog window(dialog, behaviour);
    return static_cast<int>(window.run_modal(active_owner()));
  };
  // Captures the state by reference inside the state itself, so a copy of the state would still
  // open the viewer on the original.
  state.run_base_viewer = [&state] { return run_base_viewer(state, active_owner()); };
  state.ask_main_key_password = [](std::string& password) {
    PasswordDialog dialog(password);
    // False for every result but OK, which tells the caller that no password was entered.
    return dialog.run_modal(active_owner()) == IDOK;
  };
}

void run_main_dialog(settings::TollendState& state) {
  MainDialog dialog(state);
  dialog.run_modal();
}

}  // namespace settings_windows
