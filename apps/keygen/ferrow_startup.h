// The program's start-up: settings, texts and log, the crypto core bound,
// then the wizard (when the setting asks for it) and the tab sheet. The
// front ends are the program's windows; tests hand in their own.
#pragma once

#include "apps/keygen/ferrow_state.h"

namespace keygen {

class FerrowFrontEnds {
 public:
  virtual ~FerrowFrontEnds() = default;
  // The wizard, modally: true when it ended with Finish.
  virtual bool run_wizard(FerrowState& state) = 0;
  // The tab sheet, modally, until it closes.
  virtual void run_sheet(FerrowState& state) = 0;
};

enum class StartOutcome { settings_missing, core_not_bound, wizard_cancelled, sheet_closed };

// The whole run; the program ends when it returns.
StartOutcome run_ferrow(FerrowState& state, FerrowFrontEnds& front_ends);

// The tab sheet's pages: the two-component page only with the current
// cr_init form; the page shown first (the two-component one after a
// two-component wizard).
bool sheet_has_two_component_page(const FerrowState& state);
int sheet_first_page(const FerrowState& state);

// The generator key through the shared operations, asked in boxes.
int init_prnd_key_in_boxes(FerrowState& state, int subject, int carrier_mode, const std::string& key_path);

}  // namespace keygen
