// Dialog 140, "Версии библиотек DLL": the version texts of the crypto
// core, the CMS library and the ASN.1 library beside the library folder,
// each library loaded for its block and freed after it.
#pragma once

#include <string>

#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"

namespace settings {

// The report, one block per library in that order.
std::wstring LibraryVersionsReport(const TollendState& state);

class CVersionDll : public common::DialogBehaviour {
 public:
  explicit CVersionDll(const TollendState& state) : state_(state) {}
  void on_init(common::DialogView& view) override;

 private:
  const TollendState& state_;
};

// Button 1095: the program-wide paths set beside `folder` (the general
// page's edit 1080, a backslash added when missing), then dialog 140.
void ShowLibraryVersions(TollendState& state, const std::string& folder);

}  // namespace settings
