// The master key made once for two-component keys (the wizard's master-key
// page): the crypto core loaded a second time from the wizard's library
// path, the main key loaded into a context of that load, 64 random bytes
// turned into the 108-byte record and written to the master-key file.
#pragma once

#include <string>

#include "apps/keygen/ferrow_state.h"
#include "apps/keygen/wizard_sheet.h"
#include "common/dialog_view.h"

namespace keygen {

// Every message shown over `view`. The program-wide table serves this load
// while the flow runs and is given back afterwards, before the load is
// freed (the first load stays).
// `place` is page 6's: the library path, the main key's files, the
// master-key file.
void CreateMasterKey(FerrowState& state, common::DialogView& view, const MasterKeyPlace& place);

}  // namespace keygen
