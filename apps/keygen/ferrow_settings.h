// The key generation program's settings, read once at start-up in their
// fixed order (new name under the user's key, else old name under the
// machine's), with the paths derived from them. Texts are UTF-8.
#pragma once

#include <string>

#include "platform/message_box.h"

namespace keygen {

struct FerrowSettings {
  std::string dll_path;   // pathSetupDll
  std::string gk_db3;     // fileName_gk.db3 (derived beside the key when kept with it)
  std::string uz_db3;     // fileName_uz.db3 (likewise)
  std::string dev_sys;    // fileSignSKey
  int tm_use = 0;         // intSignSKeyDevice: 0 files, 1 tablet, 2 token
  int tm_gkuz = 0;        // intGkuzDevice: non-zero, the main key kept with the signature key
  int use_wizard = 1;     // flagUseWizardForFerrow, absent 1
  std::string mask;       // fileMaskSKey, absent empty
  std::string publman;    // fileAdminPKBase
  std::string shablon;    // filePKeyShablon
  int log_use = 0;        // flagUseLog
  std::string log_file;   // fileLog, required only with the log on
  std::string last_dir;   // pathLastDirectoryForPKey, with its trailing backslash
};

inline constexpr char settings_error_format[] =
    "Ошибка чтения параметра реестра!\n\nИмя параметра:\nHCU\\SOFTWARE\\Korvane\\Quillmark60\\%s";

// 0 when every required value was read; 1 after the box naming the first
// missing one (its new name), or silently when neither key opens.
int ReadFerrowParameters(platform::WindowHandle owner, FerrowSettings& settings);

// The derived values: the main key's files beside a key file when the main
// key is kept with it; the public-key folder (the key file's folder when
// not set) with its trailing backslash.
void derive_ferrow_paths(FerrowSettings& settings, bool last_dir_read);

}  // namespace keygen
