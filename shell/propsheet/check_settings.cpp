/*
 * Reads the settings in a fixed order and turns the raw texts into paths the page can use. Reading
 * stops at the first required value that fails, while optional ones may be missing. The slots are
 * read before the mode is known, so they are adjusted only after all values are in, and the stop
 * list paths are then copied from the adjusted slots. The operation log is configured only when
 * the whole read succeeded.
 */
#include "shell/propsheet/check_settings.h"

#include <climits>
#include <cstdio>

#include "common/operation_log.h"
#include "operations/files/path_parts.h"
#include "operations/settings/key_slots.h"
#include "operations/settings/settings_reader.h"

namespace propsheet {
namespace {

// Marks an optional number as not read; a stored value equal to INT_MIN would count as missing.
constexpr int absent = INT_MIN;
constexpr const char unreadable_text[] = "Не могу прочитать параметр %s из реестра";

// The path of the slot a text "N k" names; for k outside 1..14 slot 1 or
// none.
std::string slot_path(const CheckSettings& s, const std::string& text, bool outside_is_first) {
  const int k = operations::slot_number(text);
  if (k >= 1 && k <= slot_count) return s.slots[static_cast<std::size_t>(k - 1)];
  return outside_is_first ? s.slots[0] : std::string();
}

bool ends_with_backslash(const std::string& path) { return !path.empty() && path.back() == '\\'; }

// CMS mode: a folder of certificates is read as all its files. Own mode:
// a folder or a mask is no base.
void adjust_slots(CheckSettings& s) {
  // In CMS mode "C:\certs\" becomes "C:\certs\*.*". In own mode the same path, or one with an
  // asterisk, is emptied, and an empty slot gets no item in the base list.
  for (std::string& path : s.slots) {
    if (s.cms_mode != 0) {
      if (ends_with_backslash(path)) path += "*.*";
    } else if (ends_with_backslash(path) || path.find('*') != std::string::npos) {
      path.clear();
    }
  }
}

bool read_all(operations::SettingsReader& r, CheckSettings& s) {
  if (!r.text("operator", s.operator_name, true) || !r.text("dll_path", s.dll_path, true)) return false;
  if (!operations::read_key_slots(r, s.slots)) return false;
  if (!r.number("check_signdat", s.check_signdat, true)) return false;
  r.number("extsgn_check", s.extsgn_check, false);
  if (!r.number("all_sign", s.all_sign, true)) return false;
  // An optional value left as it was tells that it is missing.
  int use_sertif_check = absent;
  r.number("use_sertif_check", use_sertif_check, false);
  // A value that is present wins even when it is 0; use_sertif is consulted only when
  // use_sertif_check is missing.
  if (use_sertif_check != absent)
    s.cms_mode = use_sertif_check;
  else
    r.number("use_sertif", s.cms_mode, false);
  if (!r.number("numof_sign", s.numof_sign, true)) return false;
  r.number("use_stop_list", s.use_stop_list, false);
  std::string stop_list_text, stop_list_certs_text, sertif_def_text;
  if (s.use_stop_list != 0) {
    r.text("stop_list", stop_list_text, false);
    r.text("sertif_crl", stop_list_certs_text, false);
  }
  r.text("sertif_def", sertif_def_text, false);
  if (!r.number("log_use", s.log_use, true) || !r.text("publman", s.publman, true)) return false;
  // Each of these is required only when the setting before it is switched on; otherwise it keeps
  // the 0 set at the start.
  if (s.check_signdat != 0) {
    if (!r.number("check_admin", s.check_admin, true)) return false;
    if (s.check_admin != 0 && !r.number("check_admin_use_tm", s.check_admin_use_tm, true)) return false;
  }
  if (s.log_use != 0 && !r.text("log_file", s.log_file, true)) return false;

  const std::size_t separator = operations::last_separator(s.dll_path);
  // The separator is kept: "C:\suite\core.dll" gives "C:\suite\". A bare file name gives an empty
  // folder.
  s.library_folder = separator == std::string::npos ? std::string() : s.dll_path.substr(0, separator + 1);
  adjust_slots(s);
  // Must follow adjust_slots, or a stop list folder in CMS mode would be copied without its "*.*".
  if (s.use_stop_list != 0) {
    s.stop_list = slot_path(s, stop_list_text, false);
    s.stop_list_certs = slot_path(s, stop_list_certs_text, false);
  }
  const int first = operations::slot_number(sertif_def_text);
  // The text counts slots from 1 and the field from 0: slot 3 is stored as 2, and a number outside
  // 1..14 becomes 0.
  s.first_cms_slot = first >= 1 && first <= slot_count ? first - 1 : 0;
  return true;
}

}  // namespace

int ReadCheckSettings(CheckSettings& settings, std::string& message) {
  // Nothing from an earlier read survives. After a failure the settings hold just the values read
  // up to that point.
  settings = CheckSettings{};
  std::string missing;
  operations::SettingsReader reader([&missing](const char* old_name) { missing = old_name; });
  if (read_all(reader, settings)) {
    // The log follows the settings read last.
    common::operation_log().configure(settings.log_use != 0, settings.log_file);
    return 0;
  }
  char text[settings_message_limit + 1];
  std::snprintf(text, sizeof text, unreadable_text, missing.c_str());
  message = text;
  return 1;
}

}  // namespace propsheet
