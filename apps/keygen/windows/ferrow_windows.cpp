#include "apps/keygen/windows/ferrow_windows.h"

#include <commctrl.h>

#include <memory>

#include "apps/keygen/key_pages.h"
#include "apps/keygen/wizard_page3.h"
#include "winui/behaviour_dialog.h"
#include "winui/behaviour_page.h"
#include "winui/property_sheet.h"

namespace keygen_windows {
namespace {

// The dialogs a behaviour asks for are owned by the window the user sees.
HWND active_owner() { return GetActiveWindow(); }

// Page 3 in a wizard or in the identifier dialog: the edits' limits, the
// header drawn without background, Next through its checks.
class Page3Shell : public winui::BehaviourPage {
 public:
  explicit Page3Shell(keygen::CWizardPage3& page) : BehaviourPage(FERROW_PAGE3, page), page_(page) {}

 protected:
  bool on_init() override {
    for (const keygen::CWizardPage3::Limit& limit : keygen::CWizardPage3::limits)
      SendDlgItemMessageW(handle(), limit.control, EM_LIMITTEXT, static_cast<WPARAM>(limit.max), 0);
    make_transparent(PAGE3_HEADER);
    return BehaviourPage::on_init();
  }
  void on_set_active() override { PropSheet_SetWizButtons(sheet(), PSWIZB_BACK | PSWIZB_NEXT); }
  int on_wizard_next() override { return page_.on_wizard_next(*this) ? 0 : -1; }

 private:
  keygen::CWizardPage3& page_;
};

// The wizard's welcome and key-type pages; the type gives the result kind.
class WizardPage : public winui::PropertyPage {
 public:
  WizardPage(int template_id, keygen::FerrowState& state)
      : PropertyPage(template_id), template_id_(template_id), state_(state) {}

 protected:
  bool on_init() override {
    if (template_id() == FERROW_WIZARD_PAGE2) CheckDlgButton(handle(), 1029, BST_CHECKED);
    return true;
  }
  void on_set_active() override {
    PropSheet_SetWizButtons(sheet(), template_id() == FERROW_WIZARD_PAGE1 ? PSWIZB_NEXT : PSWIZB_BACK | PSWIZB_NEXT);
  }
  int on_wizard_next() override {
    if (template_id() == FERROW_WIZARD_PAGE2) state_.wizard.kind = IsDlgButtonChecked(handle(), 1027) ? 2 : 1;
    return 0;
  }
  bool on_apply() override { return true; }

 private:
  int template_id() const { return template_id_; }
  int template_id_;
  keygen::FerrowState& state_;
};

// A page of the tab sheet: "Выход" ends the whole sheet.
class CarrierPageShell : public winui::BehaviourPage {
 public:
  CarrierPageShell(int template_id, keygen::CarrierPage& page) : BehaviourPage(template_id, page) {}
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
  bool on_init() override {
    embedded_.create(handle(), IDENTIFIER_PLACE, {&page_shell_});
    return BehaviourDialog::on_init();
  }

 private:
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
    if (keygen::sheet_has_two_component_page(state_)) pages.push_back(&two_shell_);
    embedded_.create(handle(), SHEET_PLACE, pages);
    PropSheet_SetCurSel(embedded_.handle(), nullptr, keygen::sheet_first_page(state_));
    return true;
  }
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

bool run_wizard(keygen::FerrowState& state) {
  WizardPage first(FERROW_WIZARD_PAGE1, state);
  WizardPage second(FERROW_WIZARD_PAGE2, state);
  keygen::CWizardPage3 page3(state);
  Page3Shell third(page3);
  winui::SheetOptions options;
  options.caption = L"Генерация ключей ЭП";
  options.wizard = true;
  options.help = false;
  const INT_PTR result = winui::run_sheet(nullptr, {&first, &second, &third}, options);
  return result != 0 && result != IDCANCEL && state.wizard.kind != 0;
}

}  // namespace keygen_windows
