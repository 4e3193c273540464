/*
 * Puts the keygen pages and dialogs into real windows and gives FerrowState the operations that
 * open them. The shells forward window events to the keygen objects, which hold the values and
 * take the decisions, and add what needs a handle, such as text limits and header drawing. Each
 * run function builds its objects, runs the window modally and lets them go afterwards. In the
 * wizard, control also goes back: the pages change the sheet's buttons and pages through
 * WizardSheetWindow.
 */
#include "apps/keygen/windows/ferrow_windows.h"

#include <commctrl.h>

#include <memory>
#include <vector>

#include "apps/keygen/key_pages.h"
#include "apps/keygen/wizard_page3.h"
#include "apps/keygen/wizard_sheet.h"
#include "winui/behaviour_dialog.h"
#include "winui/behaviour_page.h"
#include "winui/property_sheet.h"

namespace keygen_windows {
namespace {

// The dialogs a behaviour asks for are owned by the window the user sees.
HWND active_owner() { return GetActiveWindow(); }

// The edits' limits of page 3, in the wizard and in the identifier dialog.
void limit_page3_edits(HWND page) {
  for (const keygen::CWizardPage3::Limit& limit : keygen::CWizardPage3::limits)
    SendDlgItemMessageW(page, limit.control, EM_LIMITTEXT, static_cast<WPARAM>(limit.max), 0);
}

// Page 3 in the identifier dialog: the header drawn without background.
class Page3Shell : public winui::BehaviourPage {
 public:
  explicit Page3Shell(keygen::CWizardPage3& page) : BehaviourPage(FERROW_PAGE3, page) {}

 protected:
  bool on_init() override {
    limit_page3_edits(handle());
    make_transparent(PAGE3_HEADER);
    return BehaviourPage::on_init();
  }
};

// The wizard's sheet as its pages see it: the page shells by number.
class WizardSheetWindow : public keygen::WizardSheetView {
 public:
  void set_buttons(unsigned buttons) override { PropSheet_SetWizButtons(sheet, buttons); }
  // Page numbers start at 1 and the array at 0, so page 6 is shells[5].
  void add_page(int number) override { winui::add_sheet_page(sheet, *shells[number - 1]); }
  // Goes by position in the sheet, unlike add_page: with 6, 7 and 8 placed after page 3, number
  // and position no longer go together.
  void remove_page(int index) override { winui::remove_sheet_page(sheet, index); }

  // Null until a page shell's on_init or on_set_active fills it in, because the sheet's window
  // does not exist yet when this object is made.
  HWND sheet = nullptr;
  winui::PropertyPage* shells[keygen::CWizardSheet::page_total] = {};
};

// A wizard page: the sheet's notices handed to the page's behaviour; the
// header (pages 3-8) drawn without background.
class WizardPageShell : public winui::BehaviourPage {
 public:
  WizardPageShell(int number, keygen::CWizardSheet& wizard, WizardSheetWindow& sheet)
      : BehaviourPage(keygen::CWizardSheet::dialog(number), wizard.page(number)),
        number_(number),
        wizard_(wizard),
        page_(wizard.page(number)),
        sheet_(sheet) {}

 protected:
  bool on_init() override {
    sheet_.sheet = sheet();
    if (number_ == 3) limit_page3_edits(handle());
    make_transparent(WIZARD_HEADER);
    return BehaviourPage::on_init();
  }
  void on_set_active() override {
    sheet_.sheet = sheet();
    page_.on_set_active(*this, sheet_);
  }
  void on_kill_active() override { page_.on_kill_active(*this); }
  // The sheet's own convention: 0 lets it move to the next page, -1 keeps it on this one.
  int on_wizard_next() override { return page_.on_wizard_next(*this, sheet_) ? 0 : -1; }
  bool on_wizard_finish() override { return page_.on_wizard_finish(*this); }
  // The sheet sends PSN_RESET to each page it has created, so one cancel can call on_cancel
  // several times and it must bear repetition.
  bool on_page_notify(NMHDR* header, LRESULT&) override {
    if (header->code == PSN_RESET) wizard_.on_cancel();
    return false;
  }

 private:
  int number_;
  keygen::CWizardSheet& wizard_;
  keygen::WizardPage& page_;
  WizardSheetWindow& sheet_;
};

// A page of the tab sheet: "Выход" ends the whole sheet.
class CarrierPageShell : public winui::BehaviourPage {
 public:
  CarrierPageShell(int template_id, keygen::CarrierPage& page) : BehaviourPage(template_id, page) {}
  // Reaches the top window as a command from the button with this number, so id_cancel acts like
  // its Cancel. It is posted, not sent, so the page's handler returns before the windows are
  // destroyed.
  void end(int result) override { PostMessageW(GetAncestor(handle(), GA_ROOT), WM_COMMAND, result, 0); }
};

class IdentifierDialog : public winui::BehaviourDialog {
 public:
  explicit IdentifierDialog(keygen::FerrowState& state)
      : BehaviourDialog(FERROW_IDENTIFIER_DIALOG, behaviour_),
        page_(state),
        page_shell_(page_),
        behaviour_(state, page_, page_shell_) {}

 protected:
  // The embedded sheet is created first, so it is there when behaviour_ is initialised.
  bool on_init() override {
    embedded_.create(handle(), IDENTIFIER_PLACE, {&page_shell_});
    return BehaviourDialog::on_init();
  }

 private:
  // The order matters: the shell is built on page_, and behaviour_ on both. The embedded sheet is
  // last and so is destroyed before the pages it shows.
  keygen::CWizardPage3 page_;
  Page3Shell page_shell_;
  keygen::CDialogForSheet behaviour_;
  winui::EmbeddedSheet embedded_;
};

// CMySheet: the pages in a child sheet; its own OK and Cancel hidden, OK
// (Enter) handed to the active page, Cancel (Escape) the end.
class MySheet : public winui::Dialog {
 public:
  explicit MySheet(keygen::FerrowState& state)
      : Dialog(FERROW_SHEET),
        state_(state),
        one_(state, keygen::CarrierPage::Kind::one_component),
        two_(state, keygen::CarrierPage::Kind::two_component),
        one_shell_(FERROW_ONE_COMPONENT, one_),
        two_shell_(FERROW_TWO_COMPONENT, two_) {}

 protected:
  bool on_init() override {
    ShowWindow(item(IDOK), SW_HIDE);
    ShowWindow(item(IDCANCEL), SW_HIDE);
    std::vector<winui::PropertyPage*> pages = {&one_shell_};
    // Without this page the sheet has only the one-component page, and the index selected below
    // has to fit the shorter list.
    if (keygen::sheet_has_two_component_page(state_)) pages.push_back(&two_shell_);
    embedded_.create(handle(), SHEET_PLACE, pages);
    PropSheet_SetCurSel(embedded_.handle(), nullptr, keygen::sheet_first_page(state_));
    return true;
  }
  // OK is passed on as a click on the active page's own OK button and goes no further, so the
  // dialog stays open; other commands, Cancel among them, take the usual way.
  void on_command(int control, int code, HWND from) override {
    if (control == IDOK) {
      embedded_.send_to_active(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return;
    }
    Dialog::on_command(control, code, from);
  }

 private:
  keygen::FerrowState& state_;
  keygen::CarrierPage one_, two_;
  CarrierPageShell one_shell_, two_shell_;
  winui::EmbeddedSheet embedded_;
};

}  // namespace

void install_window_operations(keygen::FerrowState& state) {
  state.operations.run_dialog = [](int dialog, common::DialogBehaviour& behaviour) {
    winui::BehaviourDialog window(dialog, behaviour);
    return static_cast<int>(window.run_modal(active_owner()));
  };
  state.operations.run_identifier_dialog = run_identifier_dialog;
}

bool run_identifier_dialog(keygen::FerrowState& state) {
  IdentifierDialog dialog(state);
  return dialog.run_modal(active_owner()) == IDOK;
}

void run_my_sheet(keygen::FerrowState& state) {
  MySheet sheet(state);
  sheet.run_modal();
}

// A shell is made for each page number at the start, though the sheet opens with three: page 2's
// Next adds the others later through the pointers in sheet.shells.
bool run_wizard(keygen::FerrowState& state, const keygen::WizardSteps& steps) {
  keygen::CWizardSheet wizard(state, steps);
  WizardSheetWindow sheet;
  std::vector<std::unique_ptr<WizardPageShell>> shells;
  for (int number = 1; number <= keygen::CWizardSheet::page_total; ++number) {
    shells.push_back(std::make_unique<WizardPageShell>(number, wizard, sheet));
    sheet.shells[number - 1] = shells.back().get();
  }
  winui::SheetOptions options;
  options.caption = keygen::wizard_caption;
  options.wizard = true;
  options.help = false;
  const std::vector<winui::PropertyPage*> first = {shells[0].get(), shells[1].get(), shells[2].get()};
  const INT_PTR result = winui::run_sheet(nullptr, first, options);
  // The sheet's result alone is not enough: kind must also be set, and a cancel has put it back to
  // 0.
  return result != 0 && result != IDCANCEL && state.wizard.kind != 0;
}

bool run_wizard(keygen::FerrowState& state) { return run_wizard(state, keygen::default_wizard_steps()); }

}  // namespace keygen_windows
