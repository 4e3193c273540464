// The master key made once for two-component keys (the wizard's master-key
// page): the crypto core loaded a second time from the wizard's library
// path, the main key loaded into a context of that load, 64 random bytes
// turned into the 108-byte record and written to the master-key file.
#pragma once

#include <string>

#include "apps/keygen/ferrow_state.h"
#include "common/dialog_view.h"

namespace keygen {

struct MasterKeyCreation {
  std::string library_path;  // the wizard's pathSetupDll (UTF-8)
  std::string gk_db3;        // the wizard's main-key and S-box files (UTF-8)
  std::string uz_db3;
  std::wstring master_key_path;
};

// Every message shown over `view`. The program-wide table serves this load
// while the flow runs and is given back afterwards, before the load is
// freed (the first load stays).
void CreateMasterKey(FerrowState& state, common::DialogView& view, const MasterKeyCreation& request);

}  // namespace keygen
