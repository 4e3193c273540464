// The stop list's path and its certificates' path, from the slot texts the
// general page holds ("N k") over the key-information slots.
#pragma once

#include <string>

#include "apps/settings/tollend_state.h"

namespace settings {

struct StopListPaths {
  std::string stop_list;
  std::string certificates;
};

// Reads the 14 slots into the state first; when one of slots 1 to 5
// cannot be read, both paths are empty.
StopListPaths ResolveStopListPaths(TollendState& state, const std::string& stop_list_text,
                                   const std::string& sertif_crl_text);

}  // namespace settings
