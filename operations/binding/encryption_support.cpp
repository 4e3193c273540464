/*
 * Judges the core by the names it exports, without opening a context in it.
 */
#include "operations/binding/encryption_support.h"

#include "common/dialog_paths.h"
#include "core/binding/core_binding.h"
#include "operations/settings/settings_reader.h"
#include "platform/codepage.h"

namespace operations {

int IsEncryptionSupported(std::string* version) {
  std::string dll_path;
  SettingsReader reader([](const char*) {});
  // The early returns leave the caller's version text as it was; it is cleared only once a core
  // has loaded.
  if (!reader.text("dll_path", dll_path, true)) return encryption_unknown;
  const platform::LibraryHandle module =
      common::LoadCryptoCore(platform::to_wide(dll_path, platform::CodePage::utf8));
  if (module == nullptr) return encryption_unknown;
  const bool present = platform::library_symbol(module, "cr_load_elgkey_mk") != nullptr;
  if (version != nullptr) {
    version->clear();
    const auto get_version = reinterpret_cast<decltype(&::cr_get_version_info)>(
        platform::library_symbol(module, "cr_get_version_info"));
    // The core is told the full 99 bytes, and the null forced into text[98] ends the text even if
    // all of them were filled.
    char text[99] = {};
    int size = sizeof text;
    if (get_version != nullptr && get_version(text, &size) == 0) {
      text[sizeof text - 1] = '\0';
      *version = text;
    }
  }
  platform::free_library(module);
  return present ? encryption_present : encryption_absent;
}

}  // namespace operations
