// The CMS and ASN.1 libraries beside the configured library path, loaded
// for one action of the settings program (the stop-list check) and freed
// when it ends.
#pragma once

#include <string>

#include "apps/settings/tollend_state.h"
#include "operations/binding/library_tables.h"

namespace settings {

class PkcsLibraries {
 public:
  PkcsLibraries() = default;
  ~PkcsLibraries();
  PkcsLibraries(const PkcsLibraries&) = delete;
  PkcsLibraries& operator=(const PkcsLibraries&) = delete;

  // Loads "sigmora.dll" and binds the check's eleven functions, then
  // "derkel.dll" and its four: empty when both are bound, else the text
  // (UTF-8) naming the library that failed.
  std::string load(const TollendState& state);

  operations::CmsTable cms;
  operations::Asn1Table asn1;

 private:
  platform::LibraryHandle cms_module_ = nullptr;
  platform::LibraryHandle asn1_module_ = nullptr;
};

}  // namespace settings
