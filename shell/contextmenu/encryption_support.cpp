/*
 * Loads the core library named by the dll_path parameter and looks for its cr_load_elgkey_mk
 * export, which decides between present and absent. An unreadable parameter or a library that does
 * not load gives encryption_unknown. The library is freed before the answer is returned.
 */
#include "shell/contextmenu/encryption_support.h"

#include <string>

#include "common/dialog_paths.h"
#include "common/registry_params.h"
#include "platform/codepage.h"

namespace contextmenu {

int IsEncryptionSupported() {
  common::ReeKey machine = nullptr;
  common::ReeKey user = nullptr;
  common::ReeOpenRead(&machine, &user);
  std::string dll_path;
  const int read = common::ReeReadParam(machine, user, "dll_path", &dll_path, nullptr);
  common::ReeClose(&machine, &user);
  if (read != 0) return encryption_unknown;
  platform::LibraryHandle core = common::LoadCryptoCore(platform::to_wide(dll_path, platform::CodePage::utf8));
  if (core == nullptr) return encryption_unknown;
  const bool present = platform::library_symbol(core, "cr_load_elgkey_mk") != nullptr;
  platform::free_library(core);
  return present ? encryption_present : encryption_absent;
}

}  // namespace contextmenu
