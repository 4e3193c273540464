#include "apps/keygen/ferrow_settings.h"

#include <cstdio>

#include "common/dialog_paths.h"
#include "common/registry_params.h"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

// Reads in order; the first required value missing stops the rest.
class ParameterReader {
 public:
  explicit ParameterReader(platform::WindowHandle owner) : owner_(owner) { common::ReeOpenRead(&machine_, &user_); }
  ~ParameterReader() { common::ReeClose(&machine_, &user_); }
  bool opened() const { return machine_ != nullptr || user_ != nullptr; }

  bool text(const char* old_name, std::string& value, bool required, bool* found = nullptr) {
    std::string read;
    const bool ok = common::ReeReadParam(machine_, user_, old_name, &read, nullptr) == 0;
    if (found != nullptr) *found = ok;
    if (ok) value = read;
    return ok || !required || missing(old_name);
  }
  bool number(const char* old_name, int& value, bool required) {
    int read = 0;
    const bool ok = common::ReeReadParam(machine_, user_, old_name, nullptr, &read) == 0;
    if (ok) value = read;
    return ok || !required || missing(old_name);
  }

 private:
  bool missing(const char* old_name) {
    char text[512];
    std::snprintf(text, sizeof text, settings_error_format, common::ReeParamName(old_name, 1));
    platform::message_box({owner_, text, "Ошибка", platform::MessageIcon::error, platform::MessageButtons::ok});
    return false;
  }

  platform::WindowHandle owner_;
  common::ReeKey machine_ = nullptr;
  common::ReeKey user_ = nullptr;
};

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
