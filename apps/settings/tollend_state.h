// What the settings program's pages share for the whole run: the values
// read from the settings that other pages use, the bound crypto core and
// its contexts, and the program's own operations (ending it, running the
// shared dialogs), which the windows or a test provide.
#pragma once

#include <functional>
#include <string>

#include "apps/settings/key_base_file.h"
#include "common/dialog_view.h"
#include "common/drive_choice.h"
#include "core/binding/core_table.h"
#include "operations/binding/encryption_support.h"
#include "operations/settings/key_slots.h"
#include "platform/clock.h"
#include "platform/library.h"

namespace settings {

// The folder every page's defaults put in front of file names.
inline constexpr char default_folder[] = "C:\\Quillmark\\";

// The results of IsEncryptionSupported.
using operations::encryption_absent;
using operations::encryption_present;
using operations::encryption_unknown;

struct TollendState {
  std::string dll_path;      // as read (UTF-8)
  std::string derkel_path;   // the ASN.1 library beside it
  std::string sigmora_path;  // the CMS library beside it
  binding::CoreTable core;   // bound by BindCoreForSettings
  platform::LibraryHandle core_module = nullptr;
  int encryption = encryption_unknown;  // IsEncryptionSupported at start-up
  std::string core_version;  // the core's version text, as the general page read it
  operations::KeySlots key_slots;  // the key-information slots as last read
  std::string key_card_template;
  std::string cert_card_template;
  cr_handle viewer_context = 0;  // the base viewers'
  int viewed_slot = 0;            // 1..14: the slot the base viewer shows
  bool certificate_base = false;  // the base last loaded is one of certificates
  cr_handle tablet_context = 0;  // the one CAttachTM polls with

  // Ends the program (the main dialog's Cancel).
  std::function<void()> close_program = [] {};
  // Runs a shared dialog (139, 145) modally; its result.
  std::function<int(int dialog, common::DialogBehaviour&)> run_dialog = [](int, common::DialogBehaviour&) {
    return common::id_cancel;
  };
  // Asks for the main key's password (the copy to a carrier); false on
  // Cancel.
  std::function<bool(std::string& password)> ask_main_key_password = [](std::string&) { return false; };
  // Runs the base viewer (129) on the viewed slot modally; its result.
  std::function<int()> run_base_viewer = [] { return common::id_cancel; };
  // The cards of a key and of a certificate, printed from their records.
  std::function<void(common::DialogView&, const BaseRecord&, const std::wstring& identifier)> print_key_card =
      [](common::DialogView&, const BaseRecord&, const std::wstring&) {};
  std::function<void(common::DialogView&, const BaseRecord&, const std::wstring& identifier,
                     const std::wstring& integrity_text)>
      print_certificate_card = [](common::DialogView&, const BaseRecord&, const std::wstring&, const std::wstring&) {};
  // Today's local date (the validity of certificates).
  std::function<platform::LocalDate()> today = platform::local_date_today;
  // The drives the choosers list.
  common::DriveTypeOf drive_type = platform::drive_type;
};

// The library folder: `dll_path` up to and with its last backslash, or
// empty without one.
std::string library_folder(const std::string& dll_path);

// Keeps `dll_path` and the paths of the two libraries beside it.
void keep_library_paths(TollendState& state, const std::string& dll_path);

}  // namespace settings
