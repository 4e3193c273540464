/*
 * Chooses what the wizard produces for the public key and the folder it goes to. The first showing
 * takes both from the settings; later ones show what the page kept when it was left. Finish reads
 * the controls once more, passes the values to the shared wizard state and stores them as the next
 * run's defaults.
 */
#include "apps/keygen/wizard_outputs.h"

#include "apps/keygen/ferrow_parameters.h"
#include "apps/keygen/resources/ferrow.rh"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

// The index is the output kind kept in gen_sertif and in the wizard state, so the order must not
// change.
constexpr int output_radios[] = {WIZARD_OUTPUT_KEY, WIZARD_OUTPUT_RECORD, WIZARD_OUTPUT_REQUEST};
constexpr int output_total = static_cast<int>(sizeof output_radios / sizeof output_radios[0]);

std::wstring wide(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }

}  // namespace

void CWizardOutputsPage::on_init(common::DialogView& view) {
  if (!loaded_) {
    ParameterReader read;
    kind_ = read.number("gen_sertif").value_or(0);
    // A stored value no radio stands for is taken as absent.
    if (kind_ < 0 || kind_ >= output_total) kind_ = 0;
    folder_ = default_public_key_folder;
    // The last folder used wins, then the library's own: "c:\app\core.dll" gives "c:\app\". A
    // library path with no separator leaves the default in place.
    const auto last_dir = read.text("last_dir");
    const auto library_path = read.text("dll_path");
    if (last_dir) {
      folder_ = wide(*last_dir);
    } else if (library_path) {
      const std::size_t cut = operations::last_separator(*library_path);
      if (cut != std::string::npos) folder_ = wide(library_path->substr(0, cut + 1));
    }
    loaded_ = true;
  }
  for (int i = 0; i < output_total; ++i) view.set_checked(output_radios[i], i == kind_);
  view.set_text(WIZARD_FOLDER, folder_);
}

void CWizardOutputsPage::on_set_active(common::DialogView& view, WizardSheetView& sheet) {
  sheet.set_buttons(wizard_back | wizard_finish);
  ShowWizardHeader(view, two_component_, state_.wizard.identifier);
}

void CWizardOutputsPage::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked || control != WIZARD_CHOOSE_FOLDER) return;
  if (const auto chosen = view.pick_folder(L"Выбрать директорию")) view.set_text(WIZARD_FOLDER, *chosen);
}

void CWizardOutputsPage::keep(common::DialogView& view) {
  // With no radio checked, kind_ keeps its earlier value, so it stays within 0 to 2.
  for (int i = 0; i < output_total; ++i)
    if (view.checked(output_radios[i])) kind_ = i;
  folder_ = view.text(WIZARD_FOLDER);
}

bool CWizardOutputsPage::on_wizard_finish(common::DialogView& view) {
  // Read here too, so that Finish does not depend on on_kill_active having run first.
  keep(view);
  state_.wizard.output_kind = kind_;
  state_.wizard.public_key_folder = folder_;
  WriteFerrowParameter(view.window(), "last_dir", platform::from_wide(folder_, platform::CodePage::utf8));
  WriteFerrowParameter(view.window(), "gen_sertif", kind_);
  return true;
}

}  // namespace keygen
