// The key generation wizard CWizardSheet: pages 1-3 from the start, then
// pages 4-5 (one-component) or 6-8 (two-component) after page 3, as page
// 2's Next decides. Each page is a behaviour over its dialog view and
// sees its sheet through WizardSheetView; the page objects live as long
// as the sheet, so a page removed and added again keeps its values.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"
#include "common/drive_choice.h"

namespace keygen {

inline constexpr wchar_t wizard_caption[] = L"Генерация ключей ЭП";

// The sheet's buttons (the Windows PSWIZB_ values).
enum WizardButton : unsigned { wizard_back = 1, wizard_next = 2, wizard_finish = 4 };

// What a page sees of its sheet. Pages are named by number (1-8).
class WizardSheetView {
 public:
  virtual ~WizardSheetView() = default;
  virtual void set_buttons(unsigned buttons) = 0;
  virtual void add_page(int number) = 0;  // at the end
  virtual void remove_page(int index) = 0;
};

// A page's behaviour; its dialog's events come through DialogBehaviour.
class WizardPage : public common::DialogBehaviour {
 public:
  virtual void on_set_active(common::DialogView& view, WizardSheetView& sheet) = 0;
  // Leaving the page: the values shown are kept in the object.
  virtual void on_kill_active(common::DialogView&) {}
  // False keeps the wizard on the page.
  virtual bool on_wizard_next(common::DialogView&, WizardSheetView&) { return true; }
  virtual bool on_wizard_finish(common::DialogView&) { return true; }
};

// Where the master key is made from, as page 6 holds it.
struct MasterKeyPlace {
  std::string library_path;  // the wizard's pathSetupDll (UTF-8)
  std::wstring main_key_path;
  std::wstring sbox_path;
  std::wstring master_key_path;
};

// What the pages hand on to or ask of the program; tests hand in their own.
struct WizardSteps {
  // Button 1047 of page 6: the master key made and written (empty: nothing).
  std::function<void(FerrowState&, const MasterKeyPlace&, common::DialogView&)> create_master_key;
  // Whether the core in the folder of the library path lacks
  // cr_gen_masterkey (a load of its own, unloaded again); false when it
  // does not load.
  std::function<bool(const std::string& library_path)> core_lacks_master_key;
  // Ends the program at once with the code (page 6's Cancel).
  std::function<void(int code)> exit_program;
  common::DriveTypeOf drive_type = platform::drive_type;
};

// The real steps: the probe through a temporary load, std::exit.
WizardSteps default_wizard_steps();

class CWizardSheet {
 public:
  static constexpr int page_total = 8;
  // Pages added at the start.
  static constexpr int first_pages = 3;

  CWizardSheet(FerrowState& state, WizardSteps steps);
  ~CWizardSheet();

  // Page `number` (1-8) and its dialog resource.
  WizardPage& page(int number);
  static int dialog(int number);

  // Cancel on any page: no result.
  void on_cancel() { state_.wizard.kind = 0; }

 private:
  FerrowState& state_;
  WizardSteps steps_;
  std::unique_ptr<WizardPage> pages_[page_total];
};

// The header of pages 4-8 (static 1030) with the identifier of page 3.
void ShowWizardHeader(common::DialogView& view, bool two_component, const std::wstring& identifier);

}  // namespace keygen
