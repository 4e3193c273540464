/*
 * Reads the tool's settings in a fixed order and then works out the values that depend on them.
 * The reads in read_settings are chained with &&, so the first one to fail prevents those after
 * it, and the reader's callback prints the name of the missing setting. derive_settings runs only
 * after the whole chain has succeeded, since it combines settings from different parts of it.
 */
#include "tools/console/settings.h"

#include <cstdlib>
#include <string>

#include "common/registry_params.h"
#include "operations/settings/key_slots.h"
#include "operations/settings/settings_reader.h"
#include "tools/console/console_io.h"
#include "tools/console/exit_codes.h"

namespace console {

namespace {

using operations::in_slot_range;

// "c:\out" becomes "c:\out\", while a folder that already ends in a separator is left alone. An
// empty one stays empty, because a lone backslash would mean the root of the drive.
void end_with_separator(std::string& folder) {
  if (!folder.empty() && last_separator(folder) != folder.size() - 1) folder += '\\';
}

// Reads the settings in order; the first required one missing stops it and
// is told on the console.
class SettingsReader : public operations::SettingsReader {
 public:
  // The base class is built before io_ and exclaim_, so the callback may run only after
  // construction. It captures `this`, so a copy of the reader would still call the first object.
  explicit SettingsReader(ConsoleIo& io)
      : operations::SettingsReader([this](const char* old_name) { missing(old_name); }), io_(io) {}

  // The message's form changes from "sys_key" on: no "!".
  void past_the_slots() { exclaim_ = false; }

 private:
  void missing(const char* old_name) {
    io_.write(std::string("Не могу прочитать параметр ") + common::ReeParamName(old_name, 1) +
              (exclaim_ ? " из реестра!\n" : " из реестра\n"));
  }

  ConsoleIo& io_;
  bool exclaim_ = true;
};

}  // namespace

void derive_settings(ToolSettings& s) {
  s.dll_folder = folder_of(s.dll_path);
  end_with_separator(s.cry_dir_ext);
  end_with_separator(s.decry_dir_ext);
  // Slot numbers count from 1 and the index from 0: number 3 gives 2, and a number out of range
  // gives 0, the first slot.
  const int k = slot_number(s.sertif_def);
  s.signer_base_slot = in_slot_range(k) ? k - 1 : 0;
  // Replaces the two paths read from the settings by files next to dev_sys: "c:\k\dev.sys" gives
  // "c:\k\gk.db3". Without a separator in dev_sys the bare file names remain.
  if (s.tm_gkuz != 0 && s.tm_use == 0) {
    const std::size_t separator = last_separator(s.dev_sys);
    const std::string folder = separator == std::string::npos ? std::string() : s.dev_sys.substr(0, separator + 1);
    s.gk_db3 = folder + "gk.db3";
    s.uz_db3 = folder + "uz.db3";
  }
  s.stop_list_path = s.use_stop_list != 0 ? operations::slot_path(s.sys_key, s.stop_list) : std::string();
  s.stop_list_signers_path = s.use_stop_list != 0 ? operations::slot_path(s.sys_key, s.sertif_crl) : std::string();
}

int read_settings(ToolSettings& s, ConsoleIo& io) {
  SettingsReader r(io);
  bool ok = r.text("dll_path", s.dll_path, true) && r.number("use_sertif", s.use_sertif, false) &&
            r.number("use_sertif_check", s.use_sertif_check, false) && r.text("sertif_def", s.sertif_def, false) &&
            r.text("dev_sys", s.dev_sys, true) && r.text("mask", s.mask, true) && r.number("log_use", s.log_use, true);
  // log_file is required only when logging is on; log_use was read in the statement above, so its
  // value is known here.
  ok = ok && r.text("log_file", s.log_file, s.log_use != 0) && r.number("tm_use", s.tm_use, true) &&
       r.number("extsgn", s.extsgn, false) && r.number("extsgn_check", s.extsgn_check, false) &&
       r.number("use_mask", s.use_mask, true) && r.number("cry_ext", s.cry_ext, false) &&
       r.number("decry_ext", s.decry_ext, false) && r.number("cry_use_dir", s.cry_use_dir, false) &&
       r.number("decry_use_dir", s.decry_use_dir, false) && r.text("cry_dir_ext", s.cry_dir_ext, false) &&
       r.text("decry_dir_ext", s.decry_dir_ext, false) && r.number("ask_number", s.ask_number, true) &&
       r.number("cr_number", s.cr_number, true) && r.text("gk_db3", s.gk_db3, true) &&
       r.text("uz_db3", s.uz_db3, true) && r.text("skey", s.skey, true) && r.number("tm_gkuz", s.tm_gkuz, true);
  if (ok) {
    r.past_the_slots();
    ok = operations::read_key_slots(r, s.sys_key);
  }
  ok = ok && r.text("path_user_cert", s.path_user_cert, false) && r.number("check_signdat", s.check_signdat, true) &&
       r.number("all_sign", s.all_sign, true) && r.number("numof_sign", s.numof_sign, true);
  // These settings are asked for only when the check that uses them is on. Otherwise they are not
  // read, cannot stop the run and keep what the structure held before.
  if (ok && s.check_signdat != 0)
    ok = r.text("publman", s.publman, true) && r.number("check_admin", s.check_admin, true) &&
         (s.check_admin == 0 || r.number("check_admin_use_tm", s.check_admin_use_tm, true));
  ok = ok && r.number("use_stop_list", s.use_stop_list, false);
  if (ok && s.use_stop_list != 0) ok = r.text("stop_list", s.stop_list, false) && r.text("sertif_crl", s.sertif_crl, false);
  if (!ok) return SIGN_EXIT_SETUP_ERROR;
  derive_settings(s);
  return 0;
}

}  // namespace console
