// Dialog 143, "Проверка стоп-листа": the stop list's path, the
// certificates' path and the check's result, read-only; its button shows
// the chain the check of a single file found.
#pragma once

#include <string>

#include "apps/settings/pkcs_libraries.h"
#include "apps/settings/resources/tollend.rh"
#include "apps/settings/tollend_state.h"
#include "common/dialog_view.h"

namespace settings {

struct StopListReport {
  std::wstring stop_list;
  std::wstring certificates;
  std::wstring result;
};

class CVerifyStopList : public common::DialogBehaviour {
 public:
  // `libraries` (null when they did not load) and `chain` (null when no
  // chain was found) stay the caller's and outlive the dialog.
  CVerifyStopList(TollendState& state, StopListReport report, const PkcsLibraries* libraries, CrlChainNode* chain);

  void on_init(common::DialogView& view) override;
  void on_command(common::DialogView& view, int control, common::Notice notice) override;

 private:
  TollendState& state_;
  StopListReport report_;
  const PkcsLibraries* libraries_;
  CrlChainNode* chain_;
};

}  // namespace settings
