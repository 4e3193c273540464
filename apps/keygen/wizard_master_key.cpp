/*
 * Settles where the master key file lies and where the main key and its substitution tables come
 * from. The settings are read once, repeated as long as the user asks for another try, and yield a
 * description to show, two source paths and a proposed master key path. The user can edit the last
 * of these and start the key's creation with it. Next hands the paths to the shared state and
 * remembers the master key path for the wizard.
 */
#include "apps/keygen/wizard_master_key.h"

#include "apps/keygen/ferrow_parameters.h"
#include "apps/keygen/resources/ferrow.rh"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

std::wstring wide(const std::string& text) { return platform::to_wide(text, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// The folder of a path through its last backslash; empty when it has none.
std::string folder_through_separator(const std::string& path) {
  const std::size_t cut = operations::last_separator(path);
  // Keeping the separator lets callers append a file name directly: "e:\keys\a.db3" gives
  // "e:\keys\".
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

// Returns false only after OK in the retry prompt. If the settings cannot be opened or the prompt
// is declined, it returns true with `ended` set, so the caller must test that before using the
// fields.
bool CWizardPage6::load(common::DialogView& view, bool& ended) {
  ParameterReader read;
  if (!read.opened()) {
    ended = true;
    return true;
  }
  on_main_key_ = true;
  master_key_path_ = L"c:\\quillmark\\mask.key";
  // The text and both paths start afresh on each reading, since the branches below append to the
  // text and a retry would otherwise repeat lines.
  description_ = main_key_description_start;
  main_key_path_.clear();
  sbox_path_.clear();
  library_path_ = read.text("dll_path").value_or(std::string());
  if (read.number("tm_gkuz").value_or(0) != 0) {
    const int mode = read.number("tm_use").value_or(0);
    const std::string folder = folder_through_separator(read.text("dev_sys").value_or(std::string()));
    if (mode == 1) {
      description_ += L"Главный ключ и узлы замены будут прочитаны из TM-идентификатора";
    } else if (mode == 2) {
      description_ += L"Главный ключ и узлы замены будут прочитаны из носителя Fobrix";
    } else if (mode == 0) {
      main_key_path_ = wide(folder + "gk.db3");
      sbox_path_ = wide(folder + "uz.db3");
      description_ += L"Главный ключ и узлы замены будут прочитаны из файловой системы:\r\n" + main_key_path_ +
                      L"\r\n" + sbox_path_;
    }
  } else {
    // Both files are checked, each with its own message.
    const std::wstring main_key = wide(read.text("gk_db3").value_or(std::string()));
    const std::wstring sbox = wide(read.text("uz_db3").value_or(std::string()));
    // Zero means the check passed; a path is kept and described only then.
    const bool main_key_there = common::CheckRemovableMedia(view.window(), main_key, steps_.drive_type) == 0;
    if (main_key_there) {
      description_ += L"      Главный ключ: " + main_key + L"\r\n";
      main_key_path_ = main_key;
    }
    const bool sbox_there = common::CheckRemovableMedia(view.window(), sbox, steps_.drive_type) == 0;
    if (sbox_there) {
      description_ += L"      Узлы замены: " + sbox;
      sbox_path_ = sbox;
    }
    if (!main_key_there || !sbox_there) {
      if (view.message_box(insert_main_key_drive, insert_main_key_caption, platform::MessageIcon::none,
                           platform::MessageButtons::ok_cancel) == common::id_ok)
        return false;
      ended = true;
      return true;
    }
  }
  // The wizard's own last path comes first, then the general setting, then mask.key beside the
  // library. If the library path has no folder, the last gives the bare name "mask.key".
  if (const auto wizard_mask = read.text("wizard_mask")) {
    master_key_path_ = wide(*wizard_mask);
  } else if (const auto mask = read.text("mask")) {
    master_key_path_ = wide(*mask);
  } else {
    master_key_path_ = wide(folder_through_separator(library_path_) + "mask.key");
  }
  return true;
}

void CWizardPage6::on_init(common::DialogView& view) {
  if (!loaded_) {
    bool ended = false;
    while (!load(view, ended)) {
    }
    if (ended) {
      // The default step exits the process. The return covers a step that comes back: the controls
      // stay unfilled and loaded_ stays false, so the next on_init reads again.
      steps_.exit_program(0);
      return;
    }
    loaded_ = true;
  }
  view.set_checked(WIZARD_MASTER_ON_MAIN_KEY, on_main_key_);
  view.enable(WIZARD_MAIN_KEY_TEXT, on_main_key_);
  view.set_text(WIZARD_MAIN_KEY_TEXT, description_);
  view.set_text(WIZARD_MASTER_FILE, master_key_path_);
}

void CWizardPage6::on_set_active(common::DialogView& view, WizardSheetView& sheet) {
  sheet.set_buttons(wizard_back | wizard_next);
  ShowWizardHeader(view, true, state_.wizard.identifier);
}

// Takes over the two values the user can change; the other paths come from load and have no edit
// of their own.
void CWizardPage6::keep(common::DialogView& view) {
  on_main_key_ = view.checked(WIZARD_MASTER_ON_MAIN_KEY);
  master_key_path_ = view.text(WIZARD_MASTER_FILE);
}

void CWizardPage6::on_command(common::DialogView& view, int control, common::Notice notice) {
  if (notice != common::Notice::clicked) return;
  switch (control) {
    case WIZARD_MASTER_SAVE:
      if (WriteFerrowParameter(view.window(), "mask", utf8(view.text(WIZARD_MASTER_FILE))))
        view.message_box(master_key_saved, L"Расположение записано", platform::MessageIcon::information);
      break;
    case WIZARD_MASTER_CHOOSE:
      if (const auto chosen = view.pick_open_file(std::wstring())) view.set_text(WIZARD_MASTER_FILE, *chosen);
      break;
    case WIZARD_MASTER_CREATE:
      // Passes the text now in the edit, since master_key_path_ is not refreshed until the page is
      // left or Next is pressed.
      if (steps_.create_master_key)
        steps_.create_master_key(state_, {library_path_, main_key_path_, sbox_path_, view.text(WIZARD_MASTER_FILE)},
                                 view);
      break;
    case WIZARD_MASTER_ON_MAIN_KEY:
      view.enable(WIZARD_MAIN_KEY_TEXT, view.checked(WIZARD_MASTER_ON_MAIN_KEY));
      break;
    default:
      break;
  }
}

bool CWizardPage6::on_wizard_next(common::DialogView& view, WizardSheetView&) {
  keep(view);
  state_.wizard.master_key_on_main_key = on_main_key_;
  state_.wizard.master_key_path = master_key_path_;
  // These change the settings held in memory, not the stored ones. For modes 1 and 2 both become
  // empty.
  state_.settings.gk_db3 = utf8(main_key_path_);
  state_.settings.uz_db3 = utf8(sbox_path_);
  // Kept apart from "mask", which the save button writes, so pressing Next does not alter the
  // general setting.
  WriteFerrowParameter(view.window(), "wizard_mask", utf8(master_key_path_));
  return true;
}

}  // namespace keygen
