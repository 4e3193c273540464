// A complete set of the pages' settings for the tests, by new name, with
// the core of the folder given.
#pragma once

#include <map>
#include <string>

#include "testing/settings_registry.h"

namespace settings_test {

// The folder is joined to the file name as it stands, so it must come with its closing separator.
// The map is returned by value: a test may change, add or erase entries in its own copy before
// writing them to the registry.
inline std::map<std::string, platform::RegistryValue> complete_settings(const std::string& library_folder) {
  using testing_support::number_value;
  using testing_support::text_value;
  // The key slots (fileSignPKBase and its numbered fellows) and the stop-list settings are not in
  // this set; a test that needs them adds them. The log file log.txt differs from the page's
  // default, logfile.txt, so a test can tell a kept value from a default.
  return {
      {"pathSetupDll", text_value(library_folder + "zarn_adm.dll")},
      {"fileName_gk.db3", text_value("a:\\gk.db3")},
      {"fileName_uz.db3", text_value("a:\\uz.db3")},
      {"intGkuzDevice", number_value(0)},
      {"fileLog", text_value("c:\\quillmark\\log.txt")},
      {"flagUseLog", number_value(1)},
      {"intSignSKeyDevice", number_value(0)},
      {"fileSignSKey", text_value("a:\\sign.key")},
      {"intNumofSignsToCheck", number_value(3)},
      {"flagCheckAdminPKBaseByControlValue", number_value(1)},
      {"intControlValueDevice", number_value(1)},
      {"flagCheckAllSigns", number_value(1)},
      {"fileAdminPKBase", text_value("c:\\quillmark\\publman.key")},
      {"flagCheckSignPKBasesByAdminPKBase", number_value(1)},
      {"strOperatorName", text_value("Иванов И. И.")},
      {"fileCryptSKey", text_value("c:\\quillmark\\skl.001")},
      {"flagAskAbonentEncryptNumber", number_value(0)},
      {"intDefaultAbonentCryptoNumber", number_value(7)},
      {"filePKeyShablon", text_value("c:\\quillmark\\shablon.rtf")},
  };
}

}  // namespace settings_test
