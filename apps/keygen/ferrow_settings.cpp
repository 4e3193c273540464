#include "apps/keygen/ferrow_settings.h"

#include "apps/keygen/ferrow_parameters.h"
#include "common/dialog_paths.h"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

std::string utf8(const std::wstring& text) { return platform::from_wide(text, platform::CodePage::utf8); }

}  // namespace

void derive_ferrow_paths(FerrowSettings& s, bool last_dir_read) {
  const std::size_t cut = operations::last_separator(s.dev_sys);
  const std::string key_folder = cut == std::string::npos ? std::string() : s.dev_sys.substr(0, cut + 1);
  if (s.tm_gkuz != 0 && s.tm_use == 0) {
    s.gk_db3 = key_folder + "gk.db3";
    s.uz_db3 = key_folder + "uz.db3";
  }
  if (!last_dir_read) s.last_dir = cut == std::string::npos ? std::string() : s.dev_sys.substr(0, cut);
  std::wstring folder = platform::to_wide(s.last_dir, platform::CodePage::utf8);
  common::AppendBackslash(folder);
  s.last_dir = utf8(folder);
}

int ReadFerrowParameters(platform::WindowHandle owner, FerrowSettings& s) {
  s = FerrowSettings();  // an optional value absent takes its default
  ParameterReader read(owner);
  if (!read.opened()) return 1;
  bool last_dir_read = false;
  const bool ok = read.text("dll_path", s.dll_path, true) && read.text("gk_db3", s.gk_db3, true) &&
                  read.text("uz_db3", s.uz_db3, true) && read.text("dev_sys", s.dev_sys, true) &&
                  read.number("tm_use", s.tm_use, true) && read.number("tm_gkuz", s.tm_gkuz, true) &&
                  read.number("use_wizard", s.use_wizard, false) && read.text("mask", s.mask, false) &&
                  read.text("publman", s.publman, true) && read.text("shablon", s.shablon, true) &&
                  read.number("log_use", s.log_use, true) && read.text("log_file", s.log_file, s.log_use != 0) &&
                  read.text("last_dir", s.last_dir, false, &last_dir_read);
  if (!ok) return 1;
  derive_ferrow_paths(s, last_dir_read);
  return 0;
}

}  // namespace keygen
