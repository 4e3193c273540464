/*
 * Fills a CommandState with the settings of one signing or encryption command and derives from
 * them the paths used afterwards. Each public reader resets its set to defaults, lets a private
 * reader fill it through a SettingsReader, and computes the derived paths once that reader has
 * succeeded. The order of the reads matters: it decides which missing setting the user is told
 * about, and some values decide whether later ones are read or required.
 */
#include "shell/contextmenu/settings_read.h"

#include <cstdio>

#include "common/dialog_paths.h"
#include "common/drive_choice.h"
#include "operations/files/path_parts.h"
#include "operations/settings/key_slots.h"
#include "operations/settings/settings_reader.h"
#include "platform/codepage.h"
#include "shell/contextmenu/commands.h"

namespace contextmenu {
namespace {

// The handle is captured by value, so the callback stays usable after this function returns. It
// maps the name under which a value was looked up to the one shown to the user; snprintf cuts a
// text that does not fit in 512 bytes.
std::function<void(const char*)> report_to(platform::WindowHandle owner) {
  return [owner](const char* old_name) {
    char text[512];
    std::snprintf(text, sizeof text, missing_setting_text, common::ReeParamName(old_name, 1));
    platform::message_box({owner, text, error_caption, platform::MessageIcon::error, platform::MessageButtons::ok});
  };
}

// An empty folder stays empty, so an unset folder does not turn into the root "\". In "C:\out" the
// last separator is at 2 and the last character at 5, so a backslash is added; "C:\out\" is left
// alone.
void end_with_backslash(std::string& folder) {
  if (!folder.empty() && operations::last_separator(folder) != folder.size() - 1) folder += '\\';
}

std::wstring wide(const std::string& utf8) { return platform::to_wide(utf8, platform::CodePage::utf8); }
std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

// Reads made with `true` end the function when they fail; the results of those made with `false`
// are ignored on purpose.
bool read_sign_set(platform::WindowHandle owner, SignSettings& s, const DriveTypeOf& drive_type) {
  operations::SettingsReader r(report_to(owner));
  if (!r.text("dll_path", s.dll_path, true)) return false;
  if (!operations::read_key_slots(r, s.sys_key)) return false;
  if (!r.number("check_signdat", s.check_signdat, true) || !r.text("publman", s.publman, true)) return false;
  // check_admin is required only while check_signdat is on, and check_admin_use_tm only while both
  // are, so settings with the check turned off need not hold them.
  if (s.check_signdat != 0) {
    if (!r.number("check_admin", s.check_admin, true)) return false;
    if (s.check_admin != 0 && !r.number("check_admin_use_tm", s.check_admin_use_tm, true)) return false;
  }
  r.number("add_data_to_cms", s.add_data_to_cms, false);
  r.number("cert_add", s.cert_add, false);
  // A value out of range falls back to 0 rather than to the nearest bound: 3 becomes 0, not 2.
  if (s.cert_add < 0 || s.cert_add > 2) s.cert_add = 0;
  r.number("num_cert_add", s.num_cert_add, false);
  r.number("use_sertif", s.use_sertif, false);
  r.text("sertif_def", s.sertif_def, false);
  r.text("path_user_cert", s.path_user_cert, false);
  r.text("log_file", s.log_file, false);
  r.number("use_stop_list", s.use_stop_list, false);
  if (s.use_stop_list != 0) {
    r.text("stop_list", s.stop_list, false);
    r.text("sertif_crl", s.sertif_crl, false);
  }
  if (!r.number("use_mask", s.use_mask, true)) return false;
  // The mask is read in either case, but its absence is an error only when use_mask is on.
  if (!r.text("mask", s.mask, s.use_mask != 0)) return false;
  if (!r.text("gk_db3", s.gk_db3, true) || !r.text("uz_db3", s.uz_db3, true) || !r.text("dev_sys", s.dev_sys, true) ||
      !r.number("tm_use", s.tm_use, true))
    return false;
  // Needs both dev_sys and tm_use, so it cannot move above their reads. A nonzero answer ends the
  // read as a missing setting would.
  if (s.tm_use == 0 && common::CheckRemovableMedia(owner, wide(s.dev_sys), drive_type) != 0) return false;
  if (!r.number("tm_gkuz", s.tm_gkuz, true)) return false;
  r.number("extsgn", s.extsgn, false);
  return r.number("log_use", s.log_use, true);
}

bool read_crypt_set(platform::WindowHandle owner, CryptSettings& s) {
  operations::SettingsReader r(report_to(owner));
  if (!r.text("gk_db3", s.gk_db3, true) || !r.text("dll_path", s.dll_path, true)) return false;
  // The path is replaced before anything is derived from it, so the library folder set later is
  // that of the rewritten path; the signing set keeps dll_path as read.
  s.dll_path = utf8(common::CryptoCorePath(wide(s.dll_path)));
  if (!r.text("uz_db3", s.uz_db3, true) || !r.text("skey", s.skey, true)) return false;
  r.text("log_file", s.log_file, false);
  if (!r.number("tm_gkuz", s.tm_gkuz, true) || !r.text("dev_sys", s.dev_sys, true) ||
      !r.number("tm_use", s.tm_use, true))
    return false;
  r.number("extsgn", s.extsgn, false);
  r.number("cry_ext", s.cry_ext, false);
  r.number("decry_ext", s.decry_ext, false);
  r.number("cry_use_dir", s.cry_use_dir, false);
  r.number("decry_use_dir", s.decry_use_dir, false);
  r.text("cry_dir_ext", s.cry_dir_ext, false);
  r.text("decry_dir_ext", s.decry_dir_ext, false);
  end_with_backslash(s.cry_dir_ext);
  end_with_backslash(s.decry_dir_ext);
  return r.number("ask_number", s.ask_number, true) && r.number("cr_number", s.cr_number, true) &&
         r.number("log_use", s.log_use, true);
}

}  // namespace

std::string library_folder_of(const std::string& path) {
  const std::size_t separator = operations::last_separator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

int ReadSignSettings(platform::WindowHandle owner, CommandState& state, const DriveTypeOf& drive_type) {
  // Starting from defaults keeps values of an earlier command out of the optional fields. After a
  // failure the set may be partly filled and the derived paths still hold their former values, so
  // the caller must not go on after a 1.
  state.sign = SignSettings{};
  if (!read_sign_set(owner, state.sign, drive_type)) return 1;
  const SignSettings& s = state.sign;
  state.library_folder = library_folder_of(s.dll_path);
  state.asn1_path = utf8(common::LibraryBesidePath(wide(s.dll_path), L"derkel", L"64.dll"));
  state.cms_path = utf8(common::LibraryBesidePath(wide(s.dll_path), L"sigmora", L"64.dll"));
  state.ca_store_path = SlotPath(s.sys_key, s.sertif_def);
  // With the stop list off both paths are emptied, which also clears those of an earlier command.
  state.stop_list_path = s.use_stop_list != 0 ? SlotPath(s.sys_key, s.stop_list) : std::string();
  state.stop_list_signers_path = s.use_stop_list != 0 ? SlotPath(s.sys_key, s.sertif_crl) : std::string();
  state.keys = DeriveKeyPaths(s.tm_use, s.tm_gkuz, s.dev_sys, s.gk_db3, s.uz_db3);
  return 0;
}

// Works as ReadSignSettings does, but leaves the ASN.1, CMS, store and stop-list paths of the
// state untouched.
int ReadCryptSettings(platform::WindowHandle owner, CommandState& state) {
  state.crypt = CryptSettings{};
  if (!read_crypt_set(owner, state.crypt)) return 1;
  const CryptSettings& s = state.crypt;
  state.library_folder = library_folder_of(s.dll_path);
  state.keys = DeriveKeyPaths(s.tm_use, s.tm_gkuz, s.dev_sys, s.gk_db3, s.uz_db3);
  return 0;
}

}  // namespace contextmenu
